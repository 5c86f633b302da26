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

namespace {

[[nodiscard]] qsizetype indexOfRow(const QList<PanelRow> &rows, const QString &id)
{
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const PanelRow &row) { return row.id == id; });
    return found == rows.cend() ? -1 : qsizetype(found - rows.cbegin());
}

} // namespace

QSet<QString> FilePanelViewModel::visibleSelectableIDs() const
{
    const QList<PanelRow> current = rows();
    QSet<QString> ids;
    ids.reserve(current.size());
    for (const PanelRow &row : current) {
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
    m_changes.announce();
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
    m_changes.announce();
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
    const QList<PanelRow> current = rows();
    const qsizetype index = indexOfRow(current, *m_cursorID);
    if (index < 0)
        return;
    const PanelRow &row = current[index];
    if (row.kind == PanelRow::Kind::parent) {
        moveCursorDown();
    } else if (m_selectedIDs.remove(row.id)) {
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
        m_changes.announce();
    } else {
        m_selectedIDs.insert(row.id);
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
        m_changes.announce();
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
    const QList<PanelRow> current = rows();
    const qsizetype clicked = indexOfRow(current, row.id);
    const qsizetype anchor = anchorID ? indexOfRow(current, *anchorID) : -1;
    if (clicked >= 0 && anchor >= 0) {
        for (qsizetype i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i) {
            if (current[i].kind != PanelRow::Kind::parent)
                m_selectedIDs.insert(current[i].id);
        }
        m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    }
    m_changes.assign(m_cursorID, std::optional<QString>(row.id),
                     &FilePanelViewModel::cursorIDChanged);
    m_changes.announce();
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
    for (const PanelRow &row : rows()) {
        if (row.kind == PanelRow::Kind::parent || !compiled.matches(row.title))
            continue;
        if (selecting)
            m_selectedIDs.insert(row.id);
        else
            m_selectedIDs.remove(row.id);
    }
    m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
    m_changes.announce();
}

std::optional<QString> FilePanelViewModel::selectionStatusText() const
{
    qsizetype count = 0;
    int64_t total = 0;
    bool hasSize = false;
    for (const PanelRow &row : rows()) {
        if (row.kind == PanelRow::Kind::parent || !m_selectedIDs.contains(row.id))
            continue;
        ++count;
        // A volume row carries its capacity as its size; only files add to the total.
        if (row.kind == PanelRow::Kind::file && row.size) {
            // A sparse file may claim nearly the whole range; the sum stops at its maximum
            // instead of wrapping around.
            if (__builtin_add_overflow(total, *row.size, &total))
                total = std::numeric_limits<int64_t>::max();
            hasSize = true;
        }
    }
    if (count == 0)
        return std::nullopt;
    QString text = tr("%1 selected").arg(count);
    if (hasSize)
        text += QStringLiteral(", ") + formatByteCount(total);
    return text;
}

} // namespace Bifold
