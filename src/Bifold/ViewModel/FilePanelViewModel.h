#pragma once

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/DirectoryItem.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelDropProposal.h"
#include "Bifold/Listing/PanelLocation.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/SelectionMaskMode.h"
#include "Bifold/Listing/VolumeItem.h"
#include "Bifold/Support/ObservedChanges.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Bifold {

class DiskSpaceModel;

// The state and behaviour of one file panel: what it shows (a folder, the mounted volumes or a
// search listing), its rows, the cursor, the marked rows, the hidden-files switch, loading and
// error state, and the disk-usage report that may cover the listing. Lives on the main thread.
//
// Every observed field has a change signal that fires only when a whole new value differs from
// the old one, with three exceptions that always fire: every assignment of diskSpace, the
// hidden-files toggle, and every in-place change of the marks (pruning after a load, a rename,
// the selection commands). The rows are kept with an index by id and rebuilt only where they
// can change (a load, search results, a rename, the hidden-files switch); rowsChanged is
// announced before cursorIDChanged, so the cursor is always placed in the new rows. A load of a
// big listing derives its rows on the worker pool, and a replaced big listing is freed there, so
// that taking one in does not stall the window.
//
// The disk is read only through reload(). Each request takes the next generation number and
// only the newest one's result is applied, so a later navigation always wins; a navigation's
// location stays pending until a listing of it is applied, also when a plain reload supersedes
// its own request.
class FilePanelViewModel final : public QObject
{
    Q_OBJECT

public:
    // Where a load puts the cursor. Every anchor falls back to the first row that is not "..",
    // else the ".." row, else no cursor (an empty volume list).
    class CursorAnchor
    {
    public:
        enum class Case { id, preferred, besideRemoval, keep, top };

        // The row with that id.
        [[nodiscard]] static CursorAnchor id(QString name);
        // The row with that id, else the current cursor while a row still has its id.
        [[nodiscard]] static CursorAnchor preferred(QString name);
        // The row next to the removed ones: previousIDs are the row ids before the removal in
        // row order, previousCursor the cursor then.
        [[nodiscard]] static CursorAnchor besideRemoval(QList<QString> previousIDs,
                                                        std::optional<QString> previousCursor);
        // The current cursor while a row still has its id.
        [[nodiscard]] static CursorAnchor keep();
        [[nodiscard]] static CursorAnchor top();

        [[nodiscard]] Case kind() const noexcept { return m_case; }
        // The id of `id` and `preferred`.
        [[nodiscard]] const QString &name() const noexcept { return m_name; }
        [[nodiscard]] const QList<QString> &previousIDs() const noexcept { return m_previousIDs; }
        [[nodiscard]] const std::optional<QString> &previousCursor() const noexcept
        {
            return m_previousCursor;
        }

        friend bool operator==(const CursorAnchor &, const CursorAnchor &) = default;

    private:
        explicit CursorAnchor(Case kind)
            : m_case(kind)
        {}

        Case m_case = Case::top;
        QString m_name;
        QList<QString> m_previousIDs;
        std::optional<QString> m_previousCursor;
    };

    // A folder in which a new folder would be made and the items that would be moved into it.
    struct MoveGroup
    {
        FileURL directory;
        QList<FileURL> sources;

        friend bool operator==(const MoveGroup &, const MoveGroup &) = default;
    };

    // Shows the user's home folder; nothing is loaded until the first reload(). The disk client
    // is the dependency container's unless one is given.
    explicit FilePanelViewModel(DiskClient diskClient = Dependencies::current().diskClient,
                                QObject *parent = nullptr);
    // Stops the running loads; a suspended reload() then ends without touching the model.
    ~FilePanelViewModel() override;

    FilePanelViewModel(const FilePanelViewModel &) = delete;
    FilePanelViewModel &operator=(const FilePanelViewModel &) = delete;

    // Observed fields.
    [[nodiscard]] const PanelLocation &location() const noexcept { return m_location; }
    // The mounted volumes of the last applied load.
    [[nodiscard]] const QList<VolumeItem> &volumes() const noexcept { return m_volumes; }
    // The id of the row under the cursor; the panel's table writes it.
    [[nodiscard]] const std::optional<QString> &cursorID() const noexcept { return m_cursorID; }
    void setCursorID(std::optional<QString> id);
    // The ids of the marked rows; never "..". May hold ids of rows hidden at the moment.
    [[nodiscard]] const QSet<QString> &selectedIDs() const noexcept { return m_selectedIDs; }
    void setSelectedIDs(QSet<QString> ids);
    [[nodiscard]] bool showsHidden() const noexcept { return m_showsHidden; }
    // A load the panel waits for is under way (true until the first load is applied).
    [[nodiscard]] bool isLoading() const noexcept { return m_isLoading; }
    // Why the listing could not be read.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }
    // The disk-usage report shown in place of the listing. Loads never touch it; navigation
    // closes it.
    [[nodiscard]] const std::shared_ptr<DiskSpaceModel> &diskSpace() const noexcept
    {
        return m_diskSpace;
    }
    void setDiskSpace(std::shared_ptr<DiskSpaceModel> report);
    // The id of the volume that holds the shown folder, from the last applied load.
    [[nodiscard]] const std::optional<QString> &currentVolumePath() const noexcept
    {
        return m_currentVolumePath;
    }

    // The rows of the table: ".." then the folder's entries or the listing's hits (names
    // beginning with "." left out unless showsHidden), or the volumes. The reference stays
    // valid until the next change of the model.
    [[nodiscard]] const QList<PanelRow> &rows() const noexcept { return m_rows; }
    // The position in rows() of the row with that id.
    [[nodiscard]] std::optional<qsizetype> rowIndex(const QString &id) const;

    // Loading. The one way a listing reaches the panel; never fails. With `presenting` the call
    // is a navigation to that location. A triggered `stop` makes the request's result dropped.
    QCoro::Task<> reload(CursorAnchor anchor,
                         std::optional<PanelLocation> presenting = std::nullopt,
                         std::stop_token stop = {});

    // Navigation. Each closes a disk-usage report and hands the new location to reload().
    QCoro::Task<> open(FileURL folder, CursorAnchor anchor);
    // Opens a row as double click and Return do; a file row does nothing here.
    QCoro::Task<> open(PanelRow row);
    // One level up: a folder's parent, the volume list from a volume root or "/", the folder a
    // search listing was made from; nothing from the volume list.
    QCoro::Task<> openParent();
    // Goes back inside a disk-usage report, closes it at its first folder, else openParent().
    QCoro::Task<> backspaceKeyPressed();
    QCoro::Task<> returnKeyPressed();
    // Items were deleted or moved away: reload with the cursor beside the removed rows.
    QCoro::Task<> refreshAfterRemoval();

    // The location bar's text.
    [[nodiscard]] QString pathText() const;
    // A progress indicator replaces the table: loading with nothing but ".." to show.
    [[nodiscard]] bool showsProgress() const;
    // The empty-folder note replaces the table: a folder read without visible entries.
    [[nodiscard]] bool showsEmptyFolder() const;
    void showHiddenButtonTapped();
    // Shows search hits as the panel's listing; only a panel that shows a folder takes them.
    void showSearchResults(QString pattern, QList<SearchHit> hits);
    // After `item` was renamed to `name`: follows the rename in the location, the marks and the
    // cursor. Loads nothing; the caller reloads afterwards.
    void retargetRename(const FileURL &item, const QString &name);
    // Whether the panel shows something on that volume; false for the volume list.
    [[nodiscard]] bool isInside(const VolumeItem &volume) const;

    // Selection. While a disk-usage report is shown the keys and masks act on the report.
    void selectAllKeyPressed();
    void invertSelectionKeyPressed();
    // Marks the cursor row and moves down, or unmarks a marked one in place; on ".." it only
    // moves down.
    void spaceKeyPressed();
    void insertKeyPressed();
    void unselectAllKeyPressed();
    void rowClicked(const PanelRow &row);
    void rowRightClicked(const PanelRow &row);
    // Moves the cursor onto a file row; other rows are opened by the view.
    void fileDoubleClicked(const PanelRow &row);
    // Marks every row from the anchor row to the clicked one and moves the cursor there; never
    // unmarks. Without a current anchor row it only moves the cursor.
    void rowShiftClicked(const PanelRow &row, const std::optional<QString> &anchorID);
    void applyMask(const QString &mask, SelectionMaskMode mode);
    // "n selected", followed by the total size of the marked files when any has a size; absent
    // when no current row is marked.
    [[nodiscard]] std::optional<QString> selectionStatusText() const;

    // Targets of file actions, drags and drops. Only the drop proposal touches the disk.
    // The sources of copy, move and delete: the marked items in listing order (marked hidden
    // entries included), else the cursor's item. Empty for the volume list and a report.
    [[nodiscard]] QList<FileURL> transferURLs() const;
    // The file (not folder) under the cursor.
    [[nodiscard]] std::optional<FileURL> cursorFileURL() const;
    // The folder entry's name under the cursor, folder or file.
    [[nodiscard]] std::optional<QString> cursorFileName() const;
    // The item the rename command renames.
    [[nodiscard]] std::optional<FileURL> cursorRenameURL() const;
    [[nodiscard]] std::optional<FileURL> rowURL(const PanelRow &row) const;
    // The items the move-to-a-new-folder key moves: two or more marked rows of one folder, one
    // marked file, or the file under the cursor when nothing is marked.
    [[nodiscard]] std::optional<MoveGroup> moveToNewFolderKeyTarget() const;
    // The same from a row's context menu: the marked group that holds the row, else the file.
    [[nodiscard]] std::optional<MoveGroup> moveToNewFolderTarget(const PanelRow &row) const;
    // What a drag started on the row carries: the row first, then the other marked visible
    // rows in listing order.
    [[nodiscard]] QList<FileURL> dragURLs(const PanelRow &row) const;
    // What dropping the URLs at the row (absent: the empty area) would do. One proposal is
    // cached by its inputs and answered again until reset. Never touches the disk: each folder
    // involved (a source's parent, a destination) has its links resolved once, on a thread of
    // its own, from the first question that names it; until that answer arrives it counts as
    // written. An answer that differs drops the cached proposal; each emits dropFoldersResolved().
    [[nodiscard]] std::optional<PanelDropProposal> dropProposal(const QList<FileURL> &urls,
                                                                const std::optional<PanelRow> &row,
                                                                bool option, bool allowsCopy,
                                                                bool allowsMove);
    // Forgets the cached proposal and the folders resolved for it (a new drag starts afresh).
    void resetDropProposal();

Q_SIGNALS:
    // A folder of the drag now over the panel has its links resolved: asking again may give
    // another proposal.
    void dropFoldersResolved();
    void locationChanged();
    void volumesChanged();
    void rowsChanged();
    void cursorIDChanged();
    void selectedIDsChanged();
    void showsHiddenChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void diskSpaceChanged();
    void currentVolumePathChanged();

private:
    // What the selection status counts: the marked rows and the sizes of the marked files.
    struct SelectionTotals
    {
        qsizetype count = 0;
        qsizetype sizedFiles = 0;
        // Stops at the largest value instead of wrapping around.
        int64_t bytes = 0;
    };
    enum class Mark { added, removed };
    // The rows of one listing with their index, derived from the listing's items and the
    // hidden-files switch, and compared with the rows shown when the derivation started. Holds
    // nothing of the rows shown, so that the last reference to them is never dropped with it.
    struct DerivedRows
    {
        QList<PanelRow> rows;
        QHash<QString, qsizetype> rowIndex;
        // The ids of the listing's items that the rows leave out (hidden names).
        QSet<QString> hiddenIDs;
        bool showsHidden = false;
        // The rowsVersion of the rows compared with.
        int64_t shownRowsVersion = 0;
        // The rows equal the ones compared with; rows and rowIndex are then left empty.
        bool matchesShownRows = false;
    };
    // What a listing replaces: held until the views let go of it, then freed on the worker when
    // it is big.
    struct RetiredListing
    {
        QList<DirectoryItem> entries;
        QList<PanelRow> rows;
        QHash<QString, qsizetype> rowIndex;
        QSet<QString> hiddenIDs;
    };

    [[nodiscard]] bool isCurrentRequest(int64_t request, const std::stop_token &stop);
    void apply(ListingSnapshot snapshot, const PanelLocation &target, const CursorAnchor &anchor,
               std::optional<DerivedRows> derived);
    void applyFailure(const QString &description, const PanelLocation &target,
                      const CursorAnchor &anchor);
    void applyRefreshedHits(QList<SearchHit> hits, const CursorAnchor &anchor,
                            std::optional<DerivedRows> derived);
    // Whether a listing of that many items has its rows derived and freed on the worker.
    [[nodiscard]] static bool isBigListing(qsizetype items);
    [[nodiscard]] static DerivedRows deriveRows(const PanelLocation &location,
                                                const QList<DirectoryItem> &entries,
                                                const QList<VolumeItem> &volumes, bool showsHidden,
                                                const QList<PanelRow> &shownRows);
    // Derives the rows of a listing on the worker, compared with the rows shown now.
    [[nodiscard]] QCoro::Task<DerivedRows> deriveRowsOnWorker(PanelLocation location,
                                                              QList<DirectoryItem> entries,
                                                              QList<VolumeItem> volumes) const;
    // Derives the rows again from the location, the entries, the volumes and the hidden-files
    // switch; marks rowsChanged when they differ.
    void updateRows();
    // Takes rows derived from the model's current listing; ones derived for another state of
    // the switch or against rows no longer shown are derived again.
    void adoptRows(DerivedRows derived);
    [[nodiscard]] RetiredListing retireListing() const;
    static void release(RetiredListing listing);
    // Whether the id is an item of the listing, shown or hidden.
    [[nodiscard]] bool isListed(const QString &id) const;
    void pruneSelection();
    [[nodiscard]] std::optional<QString> cursor(const CursorAnchor &anchor) const;
    [[nodiscard]] std::optional<QString>
    cursorBesideRemoval(const QList<QString> &previousIDs,
                        const std::optional<QString> &previousCursor) const;
    void moveCursorDown();

    [[nodiscard]] bool isVolumeRoot() const;
    void toggleSelectionAndAdvance();
    [[nodiscard]] const SelectionTotals &selectionTotals() const;
    // Follows one mark of a visible row in the totals, so that they need not be counted again.
    void countMark(const PanelRow &row, Mark mark);
    // Announces the marked changes; a change of the marks or the rows that the totals did not
    // follow drops them.
    void announce();
    [[nodiscard]] QSet<QString> visibleSelectableIDs() const;
    [[nodiscard]] QList<QString> directoryTransferNames() const;
    [[nodiscard]] std::optional<MoveGroup> selectedMoveGroup(const PanelRow &row) const;
    [[nodiscard]] std::optional<MoveGroup> sameFolderGroup(const QList<PanelRow> &rows) const;
    [[nodiscard]] std::optional<FileURL> dropDirectory(const std::optional<PanelRow> &row) const;
    // The folder's canonical path with its links resolved, as far as known; starts resolving it
    // when it was not asked for yet.
    [[nodiscard]] QString resolvedDropFolder(const FileURL &folder);
    QCoro::Task<> resolveDropFolder(FileURL folder, int64_t generation);

    DiskClient m_diskClient;
    std::stop_source m_lifetime;
    // Signals are emitted once the state is consistent again, in the order declared.
    ObservedChanges<FilePanelViewModel> m_changes;

    PanelLocation m_location;
    QList<VolumeItem> m_volumes;
    std::optional<QString> m_cursorID;
    QSet<QString> m_selectedIDs;
    bool m_showsHidden = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    std::shared_ptr<DiskSpaceModel> m_diskSpace;
    std::optional<QString> m_currentVolumePath;

    QList<DirectoryItem> m_cachedEntries;
    QList<PanelRow> m_rows;
    QHash<QString, qsizetype> m_rowIndex;
    QSet<QString> m_hiddenIDs;
    // Counts the assignments of m_rows.
    int64_t m_rowsVersion = 0;
    // Counted when first asked for after a change of the marks or the rows.
    mutable std::optional<SelectionTotals> m_selectionTotals;
    // The unannounced change of the marks is already counted into m_selectionTotals.
    bool m_marksCounted = false;
    int64_t m_generation = 0;
    std::optional<PanelLocation> m_pendingLocation;
    bool m_pendingNavigation = false;
    std::optional<QString> m_lastDropKey;
    std::optional<PanelDropProposal> m_lastDropProposal;
    // Canonical written path -> canonical path with links resolved, for the current drag.
    QHash<QString, QString> m_resolvedDropFolders;
    QSet<QString> m_resolvingDropFolders;
    // Answers of resolutions started before the last reset are dropped.
    int64_t m_dropGeneration = 0;
};

} // namespace Bifold
