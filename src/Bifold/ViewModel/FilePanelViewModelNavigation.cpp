// Moving a panel between folders, the volume list and search listings; the texts above the
// table; the hidden-files switch; and following renames and removals.

#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "FilePanelViewModel.h"

#include <algorithm>

namespace Bifold {

namespace {

// An empty list passes too, because all_of holds when there is nothing to test; zero rows and a
// lone ".." row are treated alike.
[[nodiscard]] bool onlyParentRows(const QList<PanelRow> &rows)
{
    return std::ranges::all_of(
        rows, [](const PanelRow &row) { return row.kind == PanelRow::Kind::parent; });
}

// The two forms in which a folder may be written: as given, and with its links resolved.
[[nodiscard]] QSet<QString> pathForms(const FileURL &folder)
{
    // A folder written without links gives the same path twice, which the set keeps once.
    return {folder.canonicalPath(), PanelListing::resolvingSymlinks(folder).canonicalPath()};
}

} // namespace

QCoro::Task<> FilePanelViewModel::open(FileURL folder, CursorAnchor anchor)
{
    setDiskSpace(nullptr);
    co_await reload(std::move(anchor), PanelLocation::directory(std::move(folder)));
}

// The row is taken by value, so the coroutine owns it while the load it awaits replaces m_rows.
QCoro::Task<> FilePanelViewModel::open(PanelRow row)
{
    switch (row.kind) {
    case PanelRow::Kind::parent:
        co_await openParent();
        break;
    // A row without a fileURL is found by its title below the shown folder: "c" in /a/b opens
    // /a/b/c.
    case PanelRow::Kind::directory:
        // A search hit is opened where it lies, not below the listing's folder.
        if (row.fileURL)
            co_await open(*row.fileURL, CursorAnchor::top());
        else if (const FileURL *folder = m_location.directoryURL())
            co_await open(folder->appending(row.title), CursorAnchor::top());
        break;
    case PanelRow::Kind::volume:
        if (row.volumeURL)
            co_await open(*row.volumeURL, CursorAnchor::top());
        break;
    case PanelRow::Kind::file:
        // Opening a file is the view's business.
        break;
    }
}

QCoro::Task<> FilePanelViewModel::openParent()
{
    setDiskSpace(nullptr);
    if (const SearchListing *listing = m_location.searchListing()) {
        // Folder and anchor are copied out before the co_await, since `listing` points into
        // m_location, which the load replaces.
        const FileURL folder = listing->directory;
        CursorAnchor anchor = listing->returnCursorID ? CursorAnchor::id(*listing->returnCursorID)
                                                      : CursorAnchor::top();
        co_await open(folder, std::move(anchor));
        co_return;
    }
    const FileURL *shown = m_location.directoryURL();
    if (shown == nullptr)
        co_return; // The volume list is the top.
    const FileURL folder = *shown;
    // Tested before the plain step up: from a volume mounted at /mnt/usb the panel goes to the
    // volume list, not to /mnt.
    if (isVolumeRoot()) {
        // Land on the volume just left.
        const QString volume = m_currentVolumePath.value_or(folder.canonicalPath());
        co_await reload(CursorAnchor::id(volume), PanelLocation::volumes());
        co_return;
    }
    // The cursor lands on the folder just left: from /a/b/c this loads /a/b with the cursor on
    // "c", as a folder's rows have their names as ids.
    co_await reload(CursorAnchor::id(folder.lastPathComponent()),
                    PanelLocation::directory(folder.deletingLastPathComponent()));
}

bool FilePanelViewModel::isVolumeRoot() const
{
    const FileURL *folder = m_location.directoryURL();
    if (folder == nullptr)
        return false;
    const QString path = folder->canonicalPath();
    // m_volumes dates from the last applied load, so a volume mounted since then is not recognised
    // here yet.
    if (std::ranges::any_of(m_volumes, [&](const VolumeItem &volume) { return volume.id == path; }))
        return true;
    // Catches a folder that is its own parent, as "/" is, even while m_volumes is still empty.
    return folder->deletingLastPathComponent().canonicalPath() == path;
}

QCoro::Task<> FilePanelViewModel::backspaceKeyPressed()
{
    if (m_diskSpace) {
        // The report goes back on its own; at its first folder Backspace closes it and the
        // listing under it shows again as it was.
        if (!m_diskSpace->backspaceKeyPressed())
            setDiskSpace(nullptr);
        co_return;
    }
    co_await openParent();
}

QCoro::Task<> FilePanelViewModel::returnKeyPressed()
{
    if (!m_cursorID)
        co_return;
    // The cursor's id may have no row at the moment; Return then does nothing.
    const std::optional<qsizetype> index = rowIndex(*m_cursorID);
    if (!index)
        co_return;
    // A copy: opening changes the rows.
    const PanelRow row = m_rows.at(*index);
    co_await open(row);
}

QCoro::Task<> FilePanelViewModel::refreshAfterRemoval()
{
    // Collected before the reload, while the rows still include the removed items. With "..", a,
    // b, c shown and b deleted, the list still tells that b stood between a and c.
    QList<QString> previousIDs;
    previousIDs.reserve(m_rows.size());
    for (const PanelRow &row : std::as_const(m_rows))
        previousIDs.append(row.id);
    co_await reload(CursorAnchor::besideRemoval(std::move(previousIDs), m_cursorID));
}

QString FilePanelViewModel::pathText() const
{
    if (m_diskSpace)
        return tr("Disk Space: %1").arg(m_diskSpace->directoryPath());
    if (const FileURL *folder = m_location.directoryURL())
        return folder->path();
    if (const SearchListing *listing = m_location.searchListing())
        return tr("Search: %1 in %2").arg(listing->pattern, listing->directory.path());
    return tr("Volumes");
}

bool FilePanelViewModel::showsProgress() const
{
    // A reload of a folder whose entries are on show keeps the table visible; the flag alone is
    // not enough.
    return m_isLoading && onlyParentRows(m_rows);
}

bool FilePanelViewModel::showsEmptyFolder() const
{
    // A folder holding only hidden entries counts as empty while showsHidden is off. A failed read
    // does not, so the error is not mistaken for an empty folder.
    return !m_isLoading && !m_errorMessage && m_location.isDirectory() && onlyParentRows(m_rows);
}

// Reads nothing from the disk: the rows are derived again from the cached items. Marks on entries
// that become hidden are kept.
void FilePanelViewModel::showHiddenButtonTapped()
{
    // Taken before the rows change and released only after announce(), so the views hear of the
    // new rows before the old ones are freed.
    RetiredListing retired = retireListing();
    m_showsHidden = !m_showsHidden;
    m_changes.markChanged(&FilePanelViewModel::showsHiddenChanged);
    // Must follow the flip of m_showsHidden, which the derivation reads, and precede the cursor
    // check, which looks in the new rows.
    updateRows();
    // A cursor on an entry that is now hidden moves to the first visible row.
    if (m_cursorID && !rowIndex(*m_cursorID))
        m_changes.assign(m_cursorID, cursor(CursorAnchor::top()),
                         &FilePanelViewModel::cursorIDChanged);
    announce();
    release(std::move(retired));
}

void FilePanelViewModel::showSearchResults(QString pattern, QList<SearchHit> hits)
{
    RetiredListing retired = retireListing();
    // A report is closed even when the panel shows no folder and the hits are ignored; that is why
    // announce() stands outside the condition.
    m_diskSpace.reset();
    m_changes.markChanged(&FilePanelViewModel::diskSpaceChanged);
    if (const FileURL *folder = m_location.directoryURL()) {
        // A load still under way was asked for the folder; its result must not replace the
        // listing.
        ++m_generation;
        // Built in full before m_location is assigned, because `folder` points into it, and before
        // the cursor moves, so that returnCursorID is the folder's cursor for openParent().
        SearchListing listing{.directory = *folder,
                              .pattern = std::move(pattern),
                              .returnCursorID = m_cursorID,
                              .hits = std::move(hits)};
        m_changes.assign(m_location, PanelLocation::search(std::move(listing)),
                         &FilePanelViewModel::locationChanged);
        m_cachedEntries.clear();
        // Folder marks are names while hits are identified by their paths, so the old marks mean
        // nothing in the listing.
        m_changes.assign(m_selectedIDs, QSet<QString>(), &FilePanelViewModel::selectedIDsChanged);
        m_changes.assign(m_errorMessage, std::optional<QString>(),
                         &FilePanelViewModel::errorMessageChanged);
        // The superseded load is no longer applied and so cannot clear the flag itself.
        m_changes.assign(m_isLoading, false, &FilePanelViewModel::isLoadingChanged);
        updateRows();
        m_changes.assign(m_cursorID, cursor(CursorAnchor::top()),
                         &FilePanelViewModel::cursorIDChanged);
    }
    announce();
    release(std::move(retired));
}

// Three cases: a search listing has its folder and hits rewritten; a panel showing the item's
// parent has its mark and cursor renamed; a panel showing the item or something below it has its
// location rewritten.
void FilePanelViewModel::retargetRename(const FileURL &item, const QString &name)
{
    const FileURL parent = item.deletingLastPathComponent();
    const FileURL renamed = parent.appending(name);
    const QString oldName = item.lastPathComponent();

    if (const SearchListing *shown = m_location.searchListing()) {
        // A copy is edited and assigned whole, so that the change can be compared with the old
        // location.
        SearchListing listing = *shown;
        bool changed = false;
        if (const std::optional<QString> folder =
                PanelListing::pathAfterRename(listing.directory.canonicalPath(), item, renamed)) {
            listing.directory = FileURL::fromPath(*folder);
            changed = true;
        }
        // Old id to new id. Renaming a folder can move many hits at once: /a/b to /a/x turns
        // /a/b/1 and /a/b/2 into /a/x/1 and /a/x/2.
        QHash<QString, QString> newIDs;
        for (SearchHit &hit : listing.hits) {
            // Read before the URL is replaced, since id() answers differently afterwards.
            const QString oldID = hit.id();
            const std::optional<QString> path = PanelListing::pathAfterRename(oldID, item, renamed);
            if (!path)
                continue;
            // Made again by the rules the search engine makes hits by.
            hit.url = FileURL::fromPath(*path);
            hit.name = hit.url.lastPathComponent();
            hit.parentPath = hit.url.deletingLastPathComponent().canonicalPath();
            newIDs.insert(oldID, hit.id());
            changed = true;
        }
        if (changed) {
            m_changes.assign(m_location, PanelLocation::search(std::move(listing)),
                             &FilePanelViewModel::locationChanged);
            // Needed here because these rows come from the hits in the location; a folder's rows
            // wait for the caller's reload.
            updateRows();
        }
        if (!newIDs.isEmpty()) {
            QSet<QString> selection;
            selection.reserve(m_selectedIDs.size());
            // Ids missing from the map stand for themselves, so marks on untouched hits survive.
            for (const QString &id : std::as_const(m_selectedIDs))
                selection.insert(newIDs.value(id, id));
            m_changes.assign(m_selectedIDs, std::move(selection),
                             &FilePanelViewModel::selectedIDsChanged);
            if (m_cursorID && newIDs.contains(*m_cursorID))
                m_changes.assign(m_cursorID, std::optional<QString>(newIDs.value(*m_cursorID)),
                                 &FilePanelViewModel::cursorIDChanged);
        }
        announce();
        return;
    }

    const FileURL *folder = m_location.directoryURL();
    if (folder == nullptr)
        return;
    // Both forms are compared because panel and item may name one folder differently: with /link
    // pointing to /real, the sets of /link and /real share /real.
    if (pathForms(*folder).intersects(pathForms(parent))) {
        // The new name is marked only if the old one was.
        if (m_selectedIDs.remove(oldName)) {
            m_selectedIDs.insert(name);
            m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
        }
        // Until the caller reloads, no row may have this id yet; the reload can then keep the
        // cursor on the renamed item.
        if (m_cursorID == oldName)
            m_changes.assign(m_cursorID, std::optional<QString>(name),
                             &FilePanelViewModel::cursorIDChanged);
    } else if (const std::optional<QString> path =
                   PanelListing::pathAfterRename(folder->canonicalPath(), item, renamed)) {
        // Showing /a/b/c when /a/b becomes /a/x leads to /a/x/c. Marks and cursor stay, as the
        // names inside the folder are unchanged.
        m_changes.assign(m_location, PanelLocation::directory(FileURL::fromPath(*path)),
                         &FilePanelViewModel::locationChanged);
    }
    announce();
}

bool FilePanelViewModel::isInside(const VolumeItem &volume) const
{
    if (const FileURL *folder = m_location.directoryURL())
        return PanelListing::isInsideVolume(*folder, volume.id);
    // A search listing counts by the folder it was made from, not by where its hits lie.
    if (const SearchListing *listing = m_location.searchListing())
        return PanelListing::isInsideVolume(listing->directory, volume.id);
    return false;
}

} // namespace Bifold
