#pragma once

#include "QuickViewer/MarkdownTable.h"

#include <QFont>
#include <QList>

namespace Bifold {

// The column widths of one table, shared by the rows that draw it one at a time. Columns take
// the width their cells need, measured over the header and the first rows only, so that a table
// of tens of thousands of rows costs no more to measure than a short one. When they do not fit,
// the columns that need less than an even share keep their width and the wider ones share the
// rest, their cells wrapping. Main thread only.
class MarkdownTableColumns
{
public:
    // Rows measured for the natural widths, beyond the header.
    static constexpr int measuredRows = 100;

    MarkdownTableColumns(const MarkdownTable &table, const QFont &font);

    [[nodiscard]] int count() const { return static_cast<int>(m_natural.size()); }
    // Each column's text width when the table's text may be at most width wide in all, the
    // space between columns not counted.
    [[nodiscard]] QList<qreal> widths(qreal width) const;
    // The whole table's width at those widths, its padding included.
    [[nodiscard]] qreal tableWidth(qreal width) const;

private:
    QList<qreal> m_natural;
};

} // namespace Bifold
