#pragma once

#include "QuickViewer/XMLAttribute.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>
#include <vector>

namespace Bifold {

// One node of an XML preview tree: an element with its attributes, a run of text, or a
// comment. Ids are unique within one parse and run 0, 1, 2, ... in document order, so a node's
// id is smaller than the ids of everything inside it.
struct XMLNode
{
    struct Element
    {
        QString name;
        // Sorted by name.
        std::vector<XMLAttribute> attributes;

        friend bool operator==(const Element &, const Element &) = default;
    };
    // Character data, trimmed.
    struct Text
    {
        QString text;

        friend bool operator==(const Text &, const Text &) = default;
    };
    // A comment's text without its delimiters, trimmed.
    struct Comment
    {
        QString text;

        friend bool operator==(const Comment &, const Comment &) = default;
    };
    using Kind = std::variant<Element, Text, Comment>;

    qint64 id = 0;
    Kind kind;
    // Absent (not empty) for text, comments and elements without children; a node that holds a
    // list is shown as a group that opens and closes.
    std::optional<std::vector<XMLNode>> children;

    // The node's own id followed by those of every node with children inside it, in document
    // order; empty for a node without children.
    [[nodiscard]] QList<qint64> expandableIDs() const;

    friend bool operator==(const XMLNode &, const XMLNode &) = default;
};

} // namespace Bifold
