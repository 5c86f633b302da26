#pragma once

#include "QuickViewer/MarkdownTable.h"
#include "QuickViewer/MarkdownText.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>
#include <variant>

namespace Bifold {

// One display block of a Markdown document. Ids count 0, 1, 2, ... in document order.
struct MarkdownBlock
{
    struct Heading
    {
        int level = 1; // 1 to 6
        MarkdownText text;
        friend bool operator==(const Heading &, const Heading &) = default;
    };
    struct Paragraph
    {
        MarkdownText text;
        friend bool operator==(const Paragraph &, const Paragraph &) = default;
    };
    struct ListItem
    {
        int depth = 1;              // the number of enclosing lists
        std::optional<int> ordinal; // only for an item of an ordered list
        MarkdownText text;
        friend bool operator==(const ListItem &, const ListItem &) = default;
    };
    struct Quote
    {
        int depth = 1; // the number of enclosing block quotes
        MarkdownText text;
        friend bool operator==(const Quote &, const Quote &) = default;
    };
    struct Code
    {
        QString code;
        friend bool operator==(const Code &, const Code &) = default;
    };
    // A picture: the bytes of a local image file, shared by every block that shows the same
    // file, and its size in pixels as the file's header gives it. The size is empty when there
    // are no bytes or they hold no image the decoder knows.
    struct Image
    {
        QString alt;
        std::optional<QByteArray> data;
        QSize size;
        friend bool operator==(const Image &, const Image &) = default;
    };
    struct Rule
    {
        friend bool operator==(const Rule &, const Rule &) = default;
    };

    using Content =
        std::variant<Heading, Paragraph, ListItem, Quote, Code, MarkdownTable, Image, Rule>;

    int id = 0;
    Content content;

    friend bool operator==(const MarkdownBlock &, const MarkdownBlock &) = default;
};

} // namespace Bifold
