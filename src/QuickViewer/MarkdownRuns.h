#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/MarkdownTable.h"
#include "QuickViewer/MarkdownText.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold {

// The Markdown parser's view of a document as the block builder reads it: a flat sequence of
// text runs, each with the list of block elements it sits in. Internal to the quick viewer.

enum class MarkdownComponentKind {
    paragraph,
    header,
    orderedList,
    unorderedList,
    listItem,
    codeBlock,
    thematicBreak,
    blockQuote,
    table,
    tableHeaderRow,
    tableRow,
    tableCell,
};

// One enclosing block element. The identity is the same for every run of one element and
// differs between elements. The value is the header's level, the list item's ordinal, the table
// cell's column index, or for a table the index of its column alignments in MarkdownRuns.
struct MarkdownComponent
{
    MarkdownComponentKind kind = MarkdownComponentKind::paragraph;
    int identity = 0;
    int value = 0;

    friend bool operator==(const MarkdownComponent &, const MarkdownComponent &) = default;
};

// A run's block elements, innermost first.
using MarkdownIntent = QList<MarkdownComponent>;

struct MarkdownRun
{
    std::optional<MarkdownIntent> intent;
    MarkdownText text;
    // For an image, its address resolved against the document's folder (the run's text is then
    // the image's alt text), and when that is a local file, the file.
    std::optional<QUrl> imageURL;
    FileURL imageFile;
};

struct MarkdownRuns
{
    QList<MarkdownRun> runs;
    // Per table, one alignment per column, taken from its header cells.
    QList<QList<MarkdownTableAlignment>> tableAlignments;
};

// Parses Markdown with tables and strikethrough, raw HTML kept as literal text. A leading
// U+FEFF is dropped first. Relative image addresses resolve against baseURL. Blocks; throws
// OperationCancelled once stop is requested (tested between the parser's callbacks), or
// QuickViewerReadError when the parser fails. onCallback, when set, runs after each callback.
[[nodiscard]] MarkdownRuns parseMarkdownRuns(const QString &markdown, const FileURL &baseURL,
                                             const std::stop_token &stop,
                                             const std::function<void()> &onCallback = {});

} // namespace Bifold
