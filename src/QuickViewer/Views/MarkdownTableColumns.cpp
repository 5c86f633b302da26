/*
 * Measures the natural width of a table's columns once, on construction, then derives fitted
 * widths from those figures for whatever width is asked. Measuring lays out cell text and is the
 * costly part; fitting is plain arithmetic that changes no state, so it can be repeated on a
 * resize.
 */
#include "MarkdownTableColumns.h"

#include "QuickViewer/Views/MarkdownBlockRendering.h"
#include "QuickViewer/Views/MarkdownBlockStyle.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Bifold {

namespace {

namespace Style = MarkdownBlockStyle;

// Narrower than this a column would wrap after every letter.
constexpr qreal minimumColumnWidth = 24;

} // namespace

MarkdownTableColumns::MarkdownTableColumns(const MarkdownTable &table, const QFont &font)
{
    // The first row sets the column count: extra cells in longer rows are not measured, and
    // shorter rows simply add nothing.
    const int columns =
        table.rows.isEmpty() ? 0 : static_cast<int>(table.rows.first().cells.size());
    m_natural.fill(0, columns);
    int measured = 0;
    for (const MarkdownTableRow &row : table.rows) {
        // Header rows skip the increment, so 100 other rows are measured before the loop stops.
        if (!row.isHeader && measured++ >= measuredRows)
            break;
        for (int column = 0; column < columns && column < row.cells.size(); ++column) {
            const std::unique_ptr<QTextDocument> cell =
                markdownCellDocument(row.cells[column], row.isHeader, font, QPalette());
            // Rounded up, so that a fraction lost does not wrap the last word.
            m_natural[column] = std::max(m_natural[column], std::ceil(cell->idealWidth()));
        }
    }
}

QList<qreal> MarkdownTableColumns::widths(qreal width) const
{
    const qreal spacing = Style::tableColumnSpacing * std::max(count() - 1, 0);
    const qreal available = std::max<qreal>(0, width - 2 * Style::boxPadding - spacing);
    const qreal natural = std::accumulate(m_natural.cbegin(), m_natural.cend(), qreal(0));
    // The boundary case fits too, and an empty table leaves here with an empty list.
    if (natural <= available)
        return m_natural;
    // Columns narrower than an even share of what is left keep their width; the others share
    // the rest evenly, so that short columns do not wrap because a long one needs room.
    QList<qreal> result(m_natural.size(), -1);
    // With 252 available and natural widths 40, 100 and 400, the first share is 84 and settles 40;
    // the next is 212 / 2 = 106 and settles 100; the last column gets 112. A result of -1 marks a
    // column not settled yet.
    qreal remaining = available;
    qsizetype unsettled = m_natural.size();
    bool settledAny = true;
    while (settledAny && unsettled > 0) {
        settledAny = false;
        // Fixed for the whole pass. Settled columns take no more than it, so remaining stays at or
        // above zero and the share never shrinks between passes.
        const qreal share = remaining / qreal(unsettled);
        for (qsizetype column = 0; column < m_natural.size(); ++column) {
            if (result[column] < 0 && m_natural[column] <= share) {
                result[column] = m_natural[column];
                remaining -= m_natural[column];
                --unsettled;
                settledAny = true;
            }
        }
    }
    const qreal share = unsettled > 0 ? std::floor(remaining / qreal(unsettled)) : 0;
    for (qreal &column : result) {
        // The minimum wins over a smaller share, so the total can then exceed the width asked for.
        if (column < 0)
            column = std::max(minimumColumnWidth, share);
    }
    return result;
}

qreal MarkdownTableColumns::tableWidth(qreal width) const
{
    const QList<qreal> columns = widths(width);
    return std::accumulate(columns.cbegin(), columns.cend(), qreal(0)) +
           Style::tableColumnSpacing * std::max(count() - 1, 0) + 2 * Style::boxPadding;
}

} // namespace Bifold
