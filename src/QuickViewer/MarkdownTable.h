#pragma once

#include "QuickViewer/MarkdownText.h"

#include <QList>

namespace Bifold {

// How a table column's cells are placed across their width.
enum class MarkdownTableAlignment { leading, center, trailing };

// One cell; its id is its column index from 0.
struct MarkdownTableCell
{
    int id = 0;
    MarkdownTableAlignment alignment = MarkdownTableAlignment::leading;
    MarkdownText text;

    friend bool operator==(const MarkdownTableCell &, const MarkdownTableCell &) = default;
};

// One row; its id is the parser's identity of the row. A row always has as many cells as its
// table has columns.
struct MarkdownTableRow
{
    int id = 0;
    bool isHeader = false;
    QList<MarkdownTableCell> cells;

    friend bool operator==(const MarkdownTableRow &, const MarkdownTableRow &) = default;
};

// A table's rows in document order.
struct MarkdownTable
{
    QList<MarkdownTableRow> rows;

    friend bool operator==(const MarkdownTable &, const MarkdownTable &) = default;
};

} // namespace Bifold
