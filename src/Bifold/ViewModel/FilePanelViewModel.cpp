#include "FilePanelViewModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/HomeDirectory.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/ReleaseOnWorker.h"
#include "Bifold/Support/Worker.h"
#include "DiskSpace/DiskSpaceModel.h"

#include <QByteArray>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

namespace Bifold {

namespace {

// From this many items on, deriving a listing's rows or freeing them takes the main thread
// longer than handing the work to the worker pool does.
constexpr qsizetype bigListingItems = 2048;

// The user's home folder as a folder URL, written with its final "/".
[[nodiscard]] FileURL homeFolder()
{
    QByteArray home = homeDirectoryPath();
    if (!home.endsWith('/'))
        home.append('/');
    return FileURL::fromEncodedPath(std::string_view(home.constData(), size_t(home.size())));
}

[[nodiscard]] std::optional<QString> fallbackCursor(const QList<PanelRow> &rows)
{
    for (const PanelRow &row : rows) {
        if (row.kind != PanelRow::Kind::parent)
            return row.id;
    }
    if (!rows.isEmpty())
        return rows.first().id;
    return std::nullopt;
}

[[nodiscard]] bool isHiddenName(const QString &name)
{
    return name.startsWith(u'.');
}

} // namespace

FilePanelViewModel::CursorAnchor FilePanelViewModel::CursorAnchor::id(QString name)
{
    CursorAnchor anchor(Case::id);
    anchor.m_name = std::move(name);
    return anchor;
}

FilePanelViewModel::CursorAnchor FilePanelViewModel::CursorAnchor::preferred(QString name)
{
    CursorAnchor anchor(Case::preferred);
    anchor.m_name = std::move(name);
    return anchor;
}

FilePanelViewModel::CursorAnchor
FilePanelViewModel::CursorAnchor::besideRemoval(QList<QString> previousIDs,
                                                std::optional<QString> previousCursor)
{
    CursorAnchor anchor(Case::besideRemoval);
    anchor.m_previousIDs = std::move(previousIDs);
    anchor.m_previousCursor = std::move(previousCursor);
    return anchor;
}

FilePanelViewModel::CursorAnchor FilePanelViewModel::CursorAnchor::keep()
{
    return CursorAnchor(Case::keep);
}

FilePanelViewModel::CursorAnchor FilePanelViewModel::CursorAnchor::top()
{
    return CursorAnchor(Case::top);
}

FilePanelViewModel::FilePanelViewModel(DiskClient diskClient, QObject *parent)
    : QObject(parent)
    , m_diskClient(std::move(diskClient))
    , m_changes(this,
                {&FilePanelViewModel::locationChanged, &FilePanelViewModel::volumesChanged,
                 &FilePanelViewModel::rowsChanged, &FilePanelViewModel::cursorIDChanged,
                 &FilePanelViewModel::selectedIDsChanged, &FilePanelViewModel::showsHiddenChanged,
                 &FilePanelViewModel::isLoadingChanged, &FilePanelViewModel::errorMessageChanged,
                 &FilePanelViewModel::diskSpaceChanged,
                 &FilePanelViewModel::currentVolumePathChanged})
    , m_location(PanelLocation::directory(homeFolder()))
{
    // Nobody listens yet.
    updateRows();
    announce();
}

FilePanelViewModel::~FilePanelViewModel()
{
    m_lifetime.request_stop();
}

void FilePanelViewModel::setCursorID(std::optional<QString> id)
{
    m_changes.assign(m_cursorID, std::move(id), &FilePanelViewModel::cursorIDChanged);
    announce();
}

void FilePanelViewModel::setSelectedIDs(QSet<QString> ids)
{
    m_changes.assign(m_selectedIDs, std::move(ids), &FilePanelViewModel::selectedIDsChanged);
    announce();
}

void FilePanelViewModel::setDiskSpace(std::shared_ptr<DiskSpaceModel> report)
{
    // Views rebuild the panel's content on every assignment, so it is always announced.
    m_diskSpace = std::move(report);
    m_changes.markChanged(&FilePanelViewModel::diskSpaceChanged);
    announce();
}

void FilePanelViewModel::announce()
{
    const bool marksOrRowsChanged = m_changes.isMarked(&FilePanelViewModel::selectedIDsChanged) ||
                                    m_changes.isMarked(&FilePanelViewModel::rowsChanged);
    if (!std::exchange(m_marksCounted, false) && marksOrRowsChanged)
        m_selectionTotals.reset();
    m_changes.announce();
}

bool FilePanelViewModel::isBigListing(qsizetype items)
{
    return items >= bigListingItems;
}

FilePanelViewModel::DerivedRows FilePanelViewModel::deriveRows(const PanelLocation &location,
                                                               const QList<DirectoryItem> &entries,
                                                               const QList<VolumeItem> &volumes,
                                                               bool showsHidden,
                                                               const QList<PanelRow> &shownRows)
{
    // Runs on the worker for a big listing: it only reads its arguments, which the main thread
    // shares but never changes in place.
    DerivedRows derived;
    derived.showsHidden = showsHidden;
    QList<PanelRow> &rows = derived.rows;
    if (location.isDirectory()) {
        rows.reserve(entries.size() + 1);
        rows.append(PanelRow::parent());
        for (const DirectoryItem &entry : entries) {
            if (showsHidden || !isHiddenName(entry.name))
                rows.append(PanelRow::fromEntry(entry));
            else
                derived.hiddenIDs.insert(entry.name);
        }
    } else if (const SearchListing *listing = location.searchListing()) {
        rows.reserve(listing->hits.size() + 1);
        rows.append(PanelRow::parent());
        for (const SearchHit &hit : listing->hits) {
            if (showsHidden || !isHiddenName(hit.name))
                rows.append(PanelRow::fromHit(hit));
            else
                derived.hiddenIDs.insert(hit.id());
        }
    } else {
        rows.reserve(volumes.size());
        for (const VolumeItem &volume : volumes)
            rows.append(PanelRow::fromVolume(volume));
    }
    // A reload of an unchanged folder gives equal rows; the table then keeps its state.
    if (rows == shownRows) {
        derived.matchesShownRows = true;
        rows = QList<PanelRow>();
    } else {
        derived.rowIndex.reserve(rows.size());
        // Backwards, so that of two rows with one id the first is found, as a search from the
        // top would find it.
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            derived.rowIndex.insert(rows.at(i).id, i);
    }
    return derived;
}

QCoro::Task<FilePanelViewModel::DerivedRows>
FilePanelViewModel::deriveRowsOnWorker(PanelLocation location, QList<DirectoryItem> entries,
                                       QList<VolumeItem> volumes) const
{
    // Only values go to the worker: the model may be gone when it is done. The copy of the rows
    // shown is dropped there, as the last one if the model let go of them meanwhile.
    const int64_t shownRowsVersion = m_rowsVersion;
    DerivedRows derived = co_await runOnWorker(
        [location = std::move(location), entries = std::move(entries), volumes = std::move(volumes),
         showsHidden = m_showsHidden, shownRows = m_rows]() mutable {
            DerivedRows result = deriveRows(location, entries, volumes, showsHidden, shownRows);
            shownRows = QList<PanelRow>();
            return result;
        });
    derived.shownRowsVersion = shownRowsVersion;
    co_return derived;
}

void FilePanelViewModel::updateRows()
{
    DerivedRows derived = deriveRows(m_location, m_cachedEntries, m_volumes, m_showsHidden, m_rows);
    derived.shownRowsVersion = m_rowsVersion;
    adoptRows(std::move(derived));
}

void FilePanelViewModel::adoptRows(DerivedRows derived)
{
    // Rows derived on the worker may be out of date by now: the hidden-files switch may have
    // been flipped, or the rows replaced (search results, a rename), while they were made.
    const bool rowsStayed = derived.shownRowsVersion == m_rowsVersion;
    if (derived.showsHidden != m_showsHidden || (derived.matchesShownRows && !rowsStayed)) {
        updateRows();
        return;
    }
    m_hiddenIDs = std::move(derived.hiddenIDs);
    if (derived.matchesShownRows || (!rowsStayed && derived.rows == m_rows))
        return;
    m_rows = std::move(derived.rows);
    m_rowIndex = std::move(derived.rowIndex);
    ++m_rowsVersion;
    m_changes.markChanged(&FilePanelViewModel::rowsChanged);
}

FilePanelViewModel::RetiredListing FilePanelViewModel::retireListing() const
{
    return RetiredListing{.entries = m_cachedEntries,
                          .rows = m_rows,
                          .rowIndex = m_rowIndex,
                          .hiddenIDs = m_hiddenIDs};
}

void FilePanelViewModel::release(RetiredListing listing)
{
    // Called once the views took the new rows, so that these references are the last ones.
    if (isBigListing(listing.entries.size() + listing.rows.size()))
        releaseOnWorker(std::move(listing));
}

bool FilePanelViewModel::isListed(const QString &id) const
{
    if (const std::optional<qsizetype> index = rowIndex(id))
        return m_rows.at(*index).kind != PanelRow::Kind::parent;
    return m_hiddenIDs.contains(id);
}

std::optional<qsizetype> FilePanelViewModel::rowIndex(const QString &id) const
{
    const auto found = m_rowIndex.constFind(id);
    if (found == m_rowIndex.cend())
        return std::nullopt;
    return found.value();
}

QCoro::Task<> FilePanelViewModel::reload(CursorAnchor anchor,
                                         std::optional<PanelLocation> presenting,
                                         std::stop_token stop)
{
    const bool isNavigation = presenting.has_value();
    if (isNavigation) {
        m_pendingLocation = std::move(presenting);
        m_pendingNavigation = true;
    }
    const PanelLocation target = m_pendingLocation ? *m_pendingLocation : m_location;
    const QPointer<FilePanelViewModel> self(this);
    const OperationStop requestStop(m_lifetime.get_token(), stop);
    const int64_t request = ++m_generation;

    if (const SearchListing *listing = target.searchListing()) {
        // The client's function is copied into this frame: the model, and the client it holds,
        // may be gone by the time the work resumes.
        const auto refreshSearchHits = m_diskClient.refreshSearchHits;
        std::optional<QList<SearchHit>> refreshed;
        try {
            refreshed = co_await refreshSearchHits(listing->hits, requestStop.token());
        } catch (...) {
            // A refresh is not meant to fail; one that does anyway is reported (a cancellation
            // is not) and changes nothing.
            reportIssue(std::current_exception());
        }
        if (self.isNull() || !refreshed || !isCurrentRequest(request, requestStop.token()))
            co_return;
        std::optional<DerivedRows> derived;
        if (isBigListing(refreshed->size())) {
            SearchListing refreshedListing = *listing;
            refreshedListing.hits = *refreshed;
            derived = co_await deriveRowsOnWorker(
                PanelLocation::search(std::move(refreshedListing)), {}, {});
            if (self.isNull() || !isCurrentRequest(request, requestStop.token())) {
                releaseOnWorker(std::pair(std::move(*refreshed), std::move(*derived)));
                co_return;
            }
        }
        applyRefreshedHits(std::move(*refreshed), anchor, std::move(derived));
        co_return;
    }

    // Only an empty or unread listing gives way to the progress indicator; a navigation keeps
    // the old rows on screen until the new ones arrive.
    if (!isNavigation) {
        const bool onlyParent = std::ranges::all_of(std::as_const(m_rows), [](const PanelRow &row) {
            return row.kind == PanelRow::Kind::parent;
        });
        if (onlyParent) {
            m_changes.assign(m_isLoading, true, &FilePanelViewModel::isLoadingChanged);
            m_changes.assign(m_errorMessage, std::optional<QString>(),
                             &FilePanelViewModel::errorMessageChanged);
            announce();
        }
    }

    const auto load = m_diskClient.load;
    std::optional<ListingSnapshot> snapshot;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        snapshot = co_await load(LoadRequest{target}, requestStop.token());
    } catch (const OperationCancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (cancelled) {
        if (request == m_generation) {
            m_pendingLocation.reset();
            m_pendingNavigation = false;
        }
        co_return;
    }
    if (!isCurrentRequest(request, requestStop.token()))
        co_return;
    if (failure) {
        applyFailure(localizedDescription(failure), target, anchor);
        co_return;
    }
    std::optional<DerivedRows> derived;
    if (isBigListing(snapshot->entries.size())) {
        derived = co_await deriveRowsOnWorker(target, snapshot->entries, snapshot->volumes);
        if (self.isNull() || !isCurrentRequest(request, requestStop.token())) {
            releaseOnWorker(std::pair(std::move(*snapshot), std::move(*derived)));
            co_return;
        }
    }
    apply(std::move(*snapshot), target, anchor, std::move(derived));
}

bool FilePanelViewModel::isCurrentRequest(int64_t request, const std::stop_token &stop)
{
    // A newer request owns the pending navigation; leave it alone.
    if (request != m_generation)
        return false;
    if (!stop.stop_requested())
        return true;
    m_pendingLocation.reset();
    m_pendingNavigation = false;
    return false;
}

void FilePanelViewModel::apply(ListingSnapshot snapshot, const PanelLocation &target,
                               const CursorAnchor &anchor, std::optional<DerivedRows> derived)
{
    RetiredListing retired = retireListing();
    const bool wasNavigating = m_pendingNavigation;
    m_pendingLocation.reset();
    m_pendingNavigation = false;
    m_changes.assign(m_location, target, &FilePanelViewModel::locationChanged);
    if (wasNavigating)
        m_changes.assign(m_selectedIDs, QSet<QString>(), &FilePanelViewModel::selectedIDsChanged);
    m_cachedEntries = std::move(snapshot.entries);
    m_changes.assign(m_volumes, std::move(snapshot.volumes), &FilePanelViewModel::volumesChanged);
    m_changes.assign(m_currentVolumePath, std::move(snapshot.currentVolumePath),
                     &FilePanelViewModel::currentVolumePathChanged);
    m_changes.assign(m_errorMessage, std::move(snapshot.errorMessage),
                     &FilePanelViewModel::errorMessageChanged);
    m_changes.assign(m_isLoading, false, &FilePanelViewModel::isLoadingChanged);
    if (derived)
        adoptRows(std::move(*derived));
    else
        updateRows();
    pruneSelection();
    m_changes.assign(m_cursorID, cursor(anchor), &FilePanelViewModel::cursorIDChanged);
    announce();
    release(std::move(retired));
}

void FilePanelViewModel::applyFailure(const QString &description, const PanelLocation &target,
                                      const CursorAnchor &anchor)
{
    // Volumes and the current volume stay as the last load left them.
    RetiredListing retired = retireListing();
    const bool clearsSelection = m_pendingNavigation || m_location != target;
    m_pendingLocation.reset();
    m_pendingNavigation = false;
    m_changes.assign(m_location, target, &FilePanelViewModel::locationChanged);
    if (clearsSelection)
        m_changes.assign(m_selectedIDs, QSet<QString>(), &FilePanelViewModel::selectedIDsChanged);
    m_cachedEntries.clear();
    m_changes.assign(m_errorMessage, std::optional<QString>(description),
                     &FilePanelViewModel::errorMessageChanged);
    m_changes.assign(m_isLoading, false, &FilePanelViewModel::isLoadingChanged);
    updateRows();
    pruneSelection();
    m_changes.assign(m_cursorID, cursor(anchor), &FilePanelViewModel::cursorIDChanged);
    announce();
    release(std::move(retired));
}

void FilePanelViewModel::applyRefreshedHits(QList<SearchHit> hits, const CursorAnchor &anchor,
                                            std::optional<DerivedRows> derived)
{
    // The listing may have been replaced while the hits were read again; then they are stale.
    const SearchListing *listing = m_location.searchListing();
    if (listing == nullptr) {
        if (derived)
            releaseOnWorker(std::pair(std::move(hits), std::move(*derived)));
        return;
    }
    RetiredListing retired = retireListing();
    SearchListing refreshed = *listing;
    refreshed.hits = std::move(hits);
    m_changes.assign(m_location, PanelLocation::search(std::move(refreshed)),
                     &FilePanelViewModel::locationChanged);
    if (derived)
        adoptRows(std::move(*derived));
    else
        updateRows();
    pruneSelection();
    m_changes.assign(m_cursorID, cursor(anchor), &FilePanelViewModel::cursorIDChanged);
    announce();
    release(std::move(retired));
}

void FilePanelViewModel::pruneSelection()
{
    // The whole listing counts, hidden entries included, so a mark survives hiding. Over the
    // marks, not the listing: a big folder usually has few marked.
    m_selectedIDs.removeIf([this](const QString &id) { return !isListed(id); });
    m_changes.markChanged(&FilePanelViewModel::selectedIDsChanged);
}

std::optional<QString> FilePanelViewModel::cursor(const CursorAnchor &anchor) const
{
    const auto hasRow = [this](const QString &id) { return m_rowIndex.contains(id); };
    const auto keptCursor = [&]() -> std::optional<QString> {
        if (m_cursorID && hasRow(*m_cursorID))
            return m_cursorID;
        return fallbackCursor(m_rows);
    };
    switch (anchor.kind()) {
    case CursorAnchor::Case::id:
        return hasRow(anchor.name()) ? anchor.name() : fallbackCursor(m_rows);
    case CursorAnchor::Case::preferred:
        return hasRow(anchor.name()) ? anchor.name() : keptCursor();
    case CursorAnchor::Case::besideRemoval:
        return cursorBesideRemoval(anchor.previousIDs(), anchor.previousCursor());
    case CursorAnchor::Case::keep:
        return keptCursor();
    case CursorAnchor::Case::top:
        return fallbackCursor(m_rows);
    }
    return fallbackCursor(m_rows);
}

std::optional<QString>
FilePanelViewModel::cursorBesideRemoval(const QList<QString> &previousIDs,
                                        const std::optional<QString> &previousCursor) const
{
    if (previousCursor) {
        const auto visible = [this](const QString &id) { return m_rowIndex.contains(id); };
        if (visible(*previousCursor))
            return previousCursor;
        const qsizetype position = previousIDs.indexOf(*previousCursor);
        if (position >= 0) {
            // Prefer the first survivor below the removed rows, then the nearest one above,
            // which may be the ".." row.
            for (qsizetype i = position + 1; i < previousIDs.size(); ++i) {
                if (visible(previousIDs[i]))
                    return previousIDs[i];
            }
            for (qsizetype i = position - 1; i >= 0; --i) {
                if (visible(previousIDs[i]))
                    return previousIDs[i];
            }
        }
    }
    return fallbackCursor(m_rows);
}

void FilePanelViewModel::moveCursorDown()
{
    if (!m_cursorID)
        return;
    if (const std::optional<qsizetype> k = rowIndex(*m_cursorID)) {
        const qsizetype next = std::min(*k + 1, m_rows.size() - 1);
        setCursorID(m_rows.at(next).id);
    }
}

} // namespace Bifold
