// Marking rows: the selection keys, clicks, masks and the status line. While a disk-usage
// report covers the listing, the keys and masks go to the report's own marks and the panel's
// marks and cursor stay as they are.

#include "Bifold/Listing/SelectionMask.h"
#include "Bifold/Support/ByteCountFormatter.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "FilePanelViewModel.h"

#include <algorithm>
#include <limits>

namespace Bifold {

QSet<QString> FilePanelViewModel::visibleSelectableIDs() const
{
    QSet<QString> ids;
    ids.reserve(m_rows.size());
    for (const PanelRow &row : std::as_const(m_rows)) {
        if (row.kind != PanelRow::Kind::parent)
            ids.insert(row.id);
    }
    return ids;
}

void FilePanelViewModel::selectAllKeyPressed()
{
    if (m_diskSpace) {
        m_diskSpace->selectAllKeyPressed();
        return;
    }
    m_selectedIDs.unite(visibleSelectableIDs());
    m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    announce();
}

void FilePanelViewModel::invertSelectionKeyPressed()
{
    if (m_diskSpace) {
        m_diskSpace->invertSelectionKeyPressed();
        return;
    }
    // Only the current rows flip; marks on hidden entries stay.
    for (const QString &id : visibleSelectableIDs()) {
        if (!m_selectedIDs.remove(id))
            m_selectedIDs.insert(id);
    }
    m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    announce();
}

void FilePanelViewModel::spaceKeyPressed()
{
    if (m_diskSpace) {
        m_diskSpace->spaceKeyPressed();
        return;
    }
    toggleSelectionAndAdvance();
}

void FilePanelViewModel::insertKeyPressed()
{
    if (m_diskSpace) {
        m_diskSpace->insertKeyPressed();
        return;
    }
    toggleSelectionAndAdvance();
}

void FilePanelViewModel::unselectAllKeyPressed()
{
    if (m_diskSpace) {
        m_diskSpace->unselectAllKeyPressed();
        return;
    }
    setSelectedIDs({});
}

void FilePanelViewModel::toggleSelectionAndAdvance()
{
    if (!m_cursorID)
        return;
    const std::optional<qsizetype> index = rowIndex(*m_cursorID);
    if (!index)
        return;
    const PanelRow &row = m_rows.at(*index);
    if (row.kind == PanelRow::Kind::parent) {
        moveCursorDown();
    } else if (m_selectedIDs.remove(row.id)) {
        countMark(row, Mark::removed);
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
        announce();
    } else {
        m_selectedIDs.insert(row.id);
        countMark(row, Mark::added);
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
        announce();
        moveCursorDown();
    }
}

void FilePanelViewModel::rowClicked(const PanelRow &row)
{
    setCursorID(row.id);
}

void FilePanelViewModel::rowRightClicked(const PanelRow &row)
{
    rowClicked(row);
}

void FilePanelViewModel::fileDoubleClicked(const PanelRow &row)
{
    if (row.kind == PanelRow::Kind::file)
        setCursorID(row.id);
}

void FilePanelViewModel::rowShiftClicked(const PanelRow &row,
                                         const std::optional<QString> &anchorID)
{
    const std::optional<qsizetype> clicked = rowIndex(row.id);
    const std::optional<qsizetype> anchor = anchorID ? rowIndex(*anchorID) : std::nullopt;
    if (clicked && anchor) {
        for (qsizetype i = std::min(*anchor, *clicked); i <= std::max(*anchor, *clicked); ++i) {
            if (m_rows.at(i).kind != PanelRow::Kind::parent)
                m_selectedIDs.insert(m_rows.at(i).id);
        }
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    }
    m_changes.assign(m_cursorID, std::optional<QString>(row.id),
                     &FilePanelViewModel::cursorIDChanged);
    announce();
}

void FilePanelViewModel::applyMask(const QString &mask, SelectionMaskMode mode)
{
    const bool selecting = mode == SelectionMaskMode::select;
    const SelectionMask::Compiled compiled(mask);
    if (m_diskSpace) {
        m_diskSpace->applyNameMask(
            selecting, [&compiled](const QString &name) { return compiled.matches(name); });
        return;
    }
    for (const PanelRow &row : std::as_const(m_rows)) {
        if (row.kind == PanelRow::Kind::parent || !compiled.matches(row.title))
            continue;
        if (selecting)
            m_selectedIDs.insert(row.id);
        else
            m_selectedIDs.remove(row.id);
    }
    m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    announce();
}

const FilePanelViewModel::SelectionTotals &FilePanelViewModel::selectionTotals() const
{
    if (m_selectionTotals)
        return *m_selectionTotals;
    SelectionTotals totals;
    // Over the marks, not the rows: a panel of many rows usually has few marked.
    for (const QString &id : m_selectedIDs) {
        const std::optional<qsizetype> index = rowIndex(id);
        if (!index)
            continue;
        const PanelRow &row = m_rows.at(*index);
        if (row.kind == PanelRow::Kind::parent)
            continue;
        ++totals.count;
        // A volume row carries its capacity as its size; only files add to the total.
        if (row.kind == PanelRow::Kind::file && row.size) {
            ++totals.sizedFiles;
            // A sparse file may claim nearly the whole range.
            if (__builtin_add_overflow(totals.bytes, *row.size, &totals.bytes))
                totals.bytes = std::numeric_limits<int64_t>::max();
        }
    }
    return m_selectionTotals.emplace(totals);
}

void FilePanelViewModel::countMark(const PanelRow &row, Mark mark)
{
    // Space on a panel with every row marked must not count a hundred thousand marks again.
    m_marksCounted = true;
    if (!m_selectionTotals)
        return;
    SelectionTotals &totals = *m_selectionTotals;
    const bool added = mark == Mark::added;
    totals.count += added ? 1 : -1;
    if (row.kind != PanelRow::Kind::file || !row.size)
        return;
    totals.sizedFiles += added ? 1 : -1;
    // A sum that reached the limit cannot be taken apart again; it is counted anew.
    const bool atLimit = added ? __builtin_add_overflow(totals.bytes, *row.size, &totals.bytes)
                               : totals.bytes == std::numeric_limits<int64_t>::max();
    if (atLimit)
        m_selectionTotals.reset();
    else if (!added)
        totals.bytes -= *row.size;
}

std::optional<QString> FilePanelViewModel::selectionStatusText() const
{
    const SelectionTotals &totals = selectionTotals();
    if (totals.count == 0)
        return std::nullopt;
    QString text = tr("%1 selected").arg(totals.count);
    if (totals.sizedFiles > 0)
        text += QStringLiteral(", ") + formatByteCount(totals.bytes);
    return text;
}

} // namespace Bifold
