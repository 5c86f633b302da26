#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/ObservedChanges.h"
#include "DiskSpace/DiskSpaceCancellation.h"
#include "DiskSpace/DiskSpaceEntry.h"
#include "DiskSpace/DiskSpaceEvent.h"
#include "DiskSpace/DiskSpaceItem.h"
#include "DiskSpace/DiskSpaceItemList.h"
#include "DiskSpace/DiskSpaceProgress.h"
#include "DiskSpace/DiskSpaceRowList.h"
#include "DiskSpace/DiskSpaceSummary.h"

#include <QCollator>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Bifold {

// The disk-usage report of one folder, shown inside a file panel in place of its listing: the
// folder's children sorted by allocated size while they are measured, with a cursor, marks, a
// summary, descent into subfolders and a way back. Lives on the main thread; every observed
// field has its own change signal, emitted when a whole new value differs from the old one and
// always for in-place changes (progress counters, an insertion into or removal from the items,
// set operations on the marks), once per operation and after the whole state is updated.
//
// Nothing is measured until task() runs. The report's view runs task() and starts it again,
// after stopping the previous run, whenever navigationID changes.
//
// A table over the rows follows them through the item signals below, which come in two
// phases around the change itself, as Qt's item models announce theirs: one item inserted at
// its place, runs of items removed, or a reset when a run or another folder starts with other
// rows. Their receivers may read items() and rows() only; the other fields are announced
// once the operation is complete.
class DiskSpaceModel final : public QObject
{
    Q_OBJECT

public:
    // Starts the scan of one folder; the live value is DiskSpaceScan::events.
    using Scan = std::function<AsyncStream<DiskSpaceEvent>(
        const FileURL &directory, std::shared_ptr<DiskSpaceCancellation> cancellation)>;

    explicit DiskSpaceModel(FileURL directory, QObject *parent = nullptr);
    DiskSpaceModel(FileURL directory, Scan scan, QObject *parent = nullptr);
    // Stops the running scan; a suspended task() finishes without touching the model.
    ~DiskSpaceModel() override;

    // Observed fields.
    // The folder currently shown and measured.
    [[nodiscard]] const FileURL &directory() const noexcept { return m_directory; }
    // The measured children: larger first, then by name as the user's locale sorts file names
    // (numbers by value, case ignored; names that differ only in case or width still take one
    // fixed order), and only items of identical names in the order they arrived.
    [[nodiscard]] DiskSpaceItemList items() const noexcept
    {
        return DiskSpaceItemList(&m_store, &m_order);
    }
    [[nodiscard]] const DiskSpaceProgress &progress() const noexcept { return m_progress; }
    [[nodiscard]] const DiskSpaceSummary &summary() const noexcept { return m_summary; }
    [[nodiscard]] bool isCalculating() const noexcept { return m_isCalculating; }
    // The current run has listed the folder.
    [[nodiscard]] bool didListChildren() const noexcept { return m_didListChildren; }
    // Why the folder could not be listed (the system's description).
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }
    // Renewed on every change of folder.
    [[nodiscard]] QUuid navigationID() const noexcept { return m_navigationID; }
    // The row under the cursor: an item's id, or ".." for the parent row.
    [[nodiscard]] const std::optional<QString> &cursorID() const noexcept { return m_cursorID; }
    void setCursorID(std::optional<QString> id);
    // The ids of the marked items (never "..").
    [[nodiscard]] const QSet<QString> &selectedIDs() const noexcept { return m_selectedIDs; }

    // Derived.
    // The path of directory(), without a trailing "/" (the root stays "/").
    [[nodiscard]] QString directoryPath() const;
    // The parent row ".." when there is a folder to go back to, then one row per item, made
    // as they are read. Announced by rowsChanged, before the cursor moves into them.
    [[nodiscard]] DiskSpaceRowList rows() const noexcept
    {
        return DiskSpaceRowList(items(), m_hasParentRow);
    }
    // The position in rows() of the row with that id, found by its sort place.
    [[nodiscard]] std::optional<qsizetype> rowIndex(const QString &id) const;
    // The finished run listed a folder without children.
    [[nodiscard]] bool showsEmptyFolder() const;
    // What Delete removes: the marked items or else the cursor's item, in list order; never the
    // parent row.
    [[nodiscard]] QList<FileURL> deleteURLs() const;

    // One scan run of directory(), applying its events as they arrive; returns when the run
    // ends. A stop of `stop` (or a newer run, or a change of folder) supersedes the run: it
    // then returns at once and changes nothing more.
    QCoro::Task<> task(std::stop_token stop = {});

    // Stops the current run; what was measured stays.
    void stopButtonTapped();
    // Goes back one folder and returns true; false, changing nothing, at the first folder.
    bool backspaceKeyPressed();
    // The parent row goes back; a folder item (not a symbolic link) is opened.
    void openCursor();
    void rowClicked(const QString &id);
    // Toggles the mark of the cursor's item (the parent row is never marked) and moves the
    // cursor to the next row, staying on the last one.
    void spaceKeyPressed();
    void insertKeyPressed();
    void selectAllKeyPressed();
    void unselectAllKeyPressed();
    void invertSelectionKeyPressed();
    // Marks (selecting) or unmarks the items whose name satisfies matches; other marks stay.
    void applyNameMask(bool selecting, const std::function<bool(const QString &name)> &matches);
    // Drops the items of these paths after they were deleted elsewhere and moves the cursor to
    // the nearest remaining row. Paths the scan has not reported yet are remembered, so those
    // items are not listed when they arrive.
    void removeTrashed(const QList<FileURL> &urls);

Q_SIGNALS:
    void directoryChanged();
    void itemsChanged();
    void rowsChanged();
    void progressChanged();
    void summaryChanged();
    void isCalculatingChanged();
    void didListChildrenChanged();
    void errorMessageChanged();
    void navigationIDChanged();
    void cursorIDChanged();
    void selectedIDsChanged();

    // Two-phase announcements of items() (indexes into items(), not rows()).
    void itemAboutToBeInserted(qsizetype index);
    void itemInserted(qsizetype index);
    // The items first to last, both included, still listed / gone.
    void itemsAboutToBeRemoved(qsizetype first, qsizetype last);
    void itemsRemoved(qsizetype first, qsizetype last);
    // Other items, and the parent row may have come or gone.
    void itemsAboutToBeReset();
    void itemsReset();

private:
    struct Place
    {
        FileURL directory;
        QString cursorID;
    };

    void apply(const DiskSpaceEvent &event);
    void insert(DiskSpaceItem item);
    // Whether one stored item sorts before another: larger first, then by name.
    [[nodiscard]] bool precedes(uint32_t stored, uint32_t other) const;
    // Report order of two stored items: by precedes(), then in order of arrival.
    [[nodiscard]] bool comesBefore(uint32_t stored, uint32_t other) const;
    void rebuildSummary();
    void finishRun();
    void show(const FileURL &directory, std::optional<QString> restoring);
    void toggleSelectionAndAdvance();
    // Empties the items and brings the parent row in line with the navigation stack, announcing
    // a reset when the rows change.
    void resetItems();
    [[nodiscard]] QList<QString> rowIDs() const;
    [[nodiscard]] static std::optional<QString>
    cursorAfterRemoval(const QList<QString> &previousIDs,
                       const std::optional<QString> &previousCursor,
                       const QList<QString> &visibleIDs);

    Scan m_scan;
    QCollator m_collator;
    // Orders names that m_collator finds equal (case or width apart), so that the report's
    // order does not depend on the order in which the folder happened to list them.
    QCollator m_tieCollator;
    std::stop_source m_lifetime;
    ObservedChanges<DiskSpaceModel> m_changes;

    FileURL m_directory;
    // The items of this run in order of arrival, never moved: an insertion moves only 4-byte
    // indexes in m_order, the report order, and removed items stay behind until the next run.
    std::vector<DiskSpaceItem> m_store;
    // The m_collator sort key of each stored item's name, beside it.
    std::vector<QCollatorSortKey> m_sortKeys;
    std::vector<uint32_t> m_order;
    // Listed ids to their place in m_store (the first of the run, should an id come twice).
    QHash<QString, uint32_t> m_storeIndex;
    // The parent row as the rows show it; it follows the navigation stack at each reset.
    bool m_hasParentRow = false;
    DiskSpaceProgress m_progress;
    DiskSpaceSummary m_summary;
    bool m_isCalculating = false;
    bool m_didListChildren = false;
    std::optional<QString> m_errorMessage;
    QUuid m_navigationID;
    std::optional<QString> m_cursorID;
    QSet<QString> m_selectedIDs;

    std::shared_ptr<DiskSpaceCancellation> m_cancellation;
    int m_generation = 0;
    QList<Place> m_previous;
    std::optional<QString> m_preferredCursorID;
    QSet<QString> m_removedIDs;
};

} // namespace Bifold
