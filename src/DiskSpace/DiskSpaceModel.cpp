/*
 * Turns the event stream of a folder scan into the sorted state a report shows and lets the user
 * move through it. task() starts a run and hands its events to apply(), which has insert() place
 * measured children in m_order while the items stay in m_store. show() empties the state for
 * another folder, and task() must then run again to measure it. m_generation tells a run that it
 * was superseded, and m_cancellation tells the scan to stop. Field changes are collected in
 * m_changes and sent by announce(), while the item signals are emitted directly around a change of
 * m_order.
 */
#include "DiskSpaceModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/OperationStop.h"
#include "DiskSpace/DiskSpaceScan.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace Bifold {

namespace {

const QString parentID = DiskSpaceRowList::parentID();

// A URL's path as the report names folders and items: without a trailing "/", so that a folder
// URL written either way names the same item.
QString pathWithoutTrailingSlash(const FileURL &url)
{
    QString path = url.path();
    // The length check keeps the root as "/"; "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The user's locale for sorting names. Under the C locale Qt compares code points and ignores
// numeric mode, so there the root collation of English stands in: "file2" still sorts before
// "file10" and case is still ignored.
QLocale sortingLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

DiskSpaceModel::DiskSpaceModel(FileURL directory, QObject *parent)
    : DiskSpaceModel(
          std::move(directory),
          [](const FileURL &folder, std::shared_ptr<DiskSpaceCancellation> cancellation) {
              return DiskSpaceScan::events(folder, std::move(cancellation));
          },
          parent)
{}

DiskSpaceModel::DiskSpaceModel(FileURL directory, Scan scan, QObject *parent)
    : QObject(parent)
    , m_scan(std::move(scan))
    , m_collator(sortingLocale())
    , m_tieCollator(sortingLocale())
    , m_changes(this, {&DiskSpaceModel::directoryChanged, &DiskSpaceModel::itemsChanged,
                       &DiskSpaceModel::rowsChanged, &DiskSpaceModel::progressChanged,
                       &DiskSpaceModel::summaryChanged, &DiskSpaceModel::isCalculatingChanged,
                       &DiskSpaceModel::didListChildrenChanged,
                       &DiskSpaceModel::errorMessageChanged, &DiskSpaceModel::navigationIDChanged,
                       &DiskSpaceModel::cursorIDChanged, &DiskSpaceModel::selectedIDsChanged})
    , m_directory(std::move(directory))
    , m_navigationID(QUuid::createUuid())
    , m_cancellation(std::make_shared<DiskSpaceCancellation>())
{
    // File names sort as a file manager lists them: "file2" before "file10", case ignored.
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Differs from m_collator in case sensitivity only, so it can separate "Readme" from "README"
    // after the first collator found them equal.
    m_tieCollator.setNumericMode(true);
    m_tieCollator.setCaseSensitivity(Qt::CaseSensitive);
}

DiskSpaceModel::~DiskSpaceModel()
{
    // Two separate stops are needed: the flag reaches the scan that measures, and the stop source
    // ends the wait of a task() that is suspended on the stream.
    m_cancellation->cancel();
    m_lifetime.request_stop();
}

// MARK: Observed fields

void DiskSpaceModel::setCursorID(std::optional<QString> id)
{
    m_changes.assign(m_cursorID, std::move(id), &DiskSpaceModel::cursorIDChanged);
    m_changes.announce();
}

// MARK: Derived members

QString DiskSpaceModel::directoryPath() const
{
    return pathWithoutTrailingSlash(m_directory);
}

// Compares the parent row that the navigation stack asks for with the one now shown. When there
// are no items and the parent row stays as it is, the rows do not change, so no reset is emitted.
void DiskSpaceModel::resetItems()
{
    const bool hasParentRow = !m_previous.isEmpty();
    if (m_order.empty() && hasParentRow == m_hasParentRow) {
        // Nothing listed, but the store may still hold removed items.
        m_store.clear();
        m_sortKeys.clear();
        m_storeIndex.clear();
        return;
    }
    // Read before the order is cleared, because itemsChanged is marked only if items really went.
    const bool hadItems = !m_order.empty();
    Q_EMIT itemsAboutToBeReset();
    m_store.clear();
    m_sortKeys.clear();
    m_order.clear();
    m_storeIndex.clear();
    // Changed between the two reset signals, together with the items, so that a table never sees
    // the row count change outside a reset.
    m_hasParentRow = hasParentRow;
    Q_EMIT itemsReset();
    if (hadItems)
        m_changes.markChanged(&DiskSpaceModel::itemsChanged);
    m_changes.markChanged(&DiskSpaceModel::rowsChanged);
}

// Looks the id up in m_storeIndex and then searches the sorted order, which avoids a walk over all
// rows. With a parent row shown, the item at place 2 of the order is row 3. An id that is not
// listed gives no value.
std::optional<qsizetype> DiskSpaceModel::rowIndex(const QString &id) const
{
    const qsizetype offset = m_hasParentRow ? 1 : 0;
    if (id == parentID)
        return m_hasParentRow ? std::optional<qsizetype>(0) : std::nullopt;
    const auto found = m_storeIndex.constFind(id);
    if (found == m_storeIndex.cend())
        return std::nullopt;
    // The order is sorted by comesBefore(), so the item's place is found by its sort keys.
    const uint32_t stored = found.value();
    const auto place = std::lower_bound(
        m_order.cbegin(), m_order.cend(), stored,
        [this](uint32_t listed, uint32_t wanted) { return comesBefore(listed, wanted); });
    Q_ASSERT_X(place != m_order.cend() && *place == stored, "DiskSpaceModel::rowIndex",
               "a listed id is in the order");
    return offset + qsizetype(place - m_order.cbegin());
}

// An empty order alone does not prove an empty folder. A run stopped after 0 of 5 children has no
// items either, but 0 differs from 5, so the folder is not reported as empty.
bool DiskSpaceModel::showsEmptyFolder() const
{
    return m_didListChildren && !m_isCalculating && !m_errorMessage && m_order.empty() &&
           m_progress.completedChildren == m_progress.childCount;
}

// Goes through the items instead of the marks, which gives list order. It also drops a cursor on
// the parent row, because the id must match a measured item; the result is then empty.
QList<FileURL> DiskSpaceModel::deleteURLs() const
{
    QSet<QString> ids = m_selectedIDs;
    if (ids.isEmpty() && m_cursorID)
        ids.insert(*m_cursorID);
    QList<FileURL> urls;
    for (const DiskSpaceItem &item : items()) {
        if (ids.contains(item.id))
            urls.append(FileURL::fromPath(item.id));
    }
    return urls;
}

// Makes a copy of the ids, which removeTrashed() needs because rows() and items() show the current
// state and would lose the old neighbours once items are erased. The extra place reserved is for
// the parent row.
QList<QString> DiskSpaceModel::rowIDs() const
{
    QList<QString> ids;
    ids.reserve(qsizetype(m_order.size()) + 1);
    if (m_hasParentRow)
        ids.append(parentID);
    for (const DiskSpaceItem &item : items())
        ids.append(item.id);
    return ids;
}

// MARK: Scan runs

QCoro::Task<> DiskSpaceModel::task(std::stop_token stop)
{
    // The run keeps its own number. A later task() or show() raises m_generation, and the mismatch
    // tells this run that the state no longer belongs to it.
    const int run = ++m_generation;
    // A new flag per run, so that Stop always reaches the newest one.
    m_cancellation = std::make_shared<DiskSpaceCancellation>();
    m_changes.assign(m_isCalculating, true, &DiskSpaceModel::isCalculatingChanged);
    m_changes.assign(m_didListChildren, false, &DiskSpaceModel::didListChildrenChanged);
    m_changes.assign(m_errorMessage, std::optional<QString>(),
                     &DiskSpaceModel::errorMessageChanged);
    resetItems();
    m_changes.assign(m_progress, DiskSpaceProgress(), &DiskSpaceModel::progressChanged);
    m_changes.assign(m_summary, DiskSpaceSummary(), &DiskSpaceModel::summaryChanged);
    // Sent before the first wait, so observers see the emptied, calculating state even if the scan
    // takes long to deliver anything.
    m_changes.announce();

    // The run ends early when its caller stops it or the model goes away.
    const OperationStop runStop(m_lifetime.get_token(), stop);

    AsyncStream<DiskSpaceEvent> stream = m_scan(m_directory, m_cancellation);
    // The coroutine can resume after the model was destroyed, so this pointer must be checked
    // after a wait before a member is touched.
    const QPointer<DiskSpaceModel> self(this);
    std::exception_ptr error;
    try {
        for (;;) {
            std::optional<DiskSpaceEvent> event = co_await stream.next(runStop.token());
            if (self.isNull())
                co_return;
            // The end of the stream is the normal end of a run and leads to finishRun() below.
            if (!event)
                break;
            // Events still queued for a superseded run belong to no folder shown now.
            if (m_generation != run)
                co_return;
            apply(*event);
            m_changes.announce();
        }
    } catch (...) {
        // Kept for later instead of being handled here, so that a failed stream passes the same
        // checks as one that ended normally.
        error = std::current_exception();
    }
    // A superseded run must leave without finishRun(): that would clear m_isCalculating and the
    // preferred cursor, which by now belong to the newer run or folder.
    if (self.isNull() || runStop.stopRequested() || m_generation != run)
        co_return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const OperationCancelled &) {
            co_return;
        } catch (...) {
            // Every other error is the run's failure, shown as its description below.
        }
        m_changes.assign(m_errorMessage, std::optional<QString>(localizedDescription(error)),
                         &DiskSpaceModel::errorMessageChanged);
    }
    // Also reached after a failure, so the report stops calculating while it shows the error.
    finishRun();
    m_changes.announce();
}

// Gives the cursor a place if no arriving item took it, as when the folder left earlier was to be
// selected again but did not turn up. The first item is chosen, or the parent row when nothing is
// listed.
void DiskSpaceModel::finishRun()
{
    if (!m_cursorID) {
        if (!m_order.empty())
            m_changes.assign(m_cursorID, std::optional<QString>(items().first().id),
                             &DiskSpaceModel::cursorIDChanged);
        else if (!m_previous.isEmpty())
            m_changes.assign(m_cursorID, std::optional<QString>(parentID),
                             &DiskSpaceModel::cursorIDChanged);
    }
    // Forgotten at the end of the run, so that a later run of the same folder does not wait for an
    // old item.
    m_preferredCursorID.reset();
    m_changes.assign(m_isCalculating, false, &DiskSpaceModel::isCalculatingChanged);
}

// Changes the state for one event but sends no field signals itself; task() calls announce()
// afterwards. It must be called only for the current run, which task() checks first.
void DiskSpaceModel::apply(const DiskSpaceEvent &event)
{
    switch (event.kind) {
    case DiskSpaceEvent::Case::childCount:
        m_progress.childCount = event.count;
        m_changes.markChanged(&DiskSpaceModel::progressChanged);
        m_changes.assign(m_didListChildren, true, &DiskSpaceModel::didListChildrenChanged);
        break;
    case DiskSpaceEvent::Case::current:
        // Every heartbeat notifies, also with an unchanged name, so the report shows that the
        // measurement still moves.
        m_progress.currentName = event.text;
        m_changes.markChanged(&DiskSpaceModel::progressChanged);
        break;
    case DiskSpaceEvent::Case::item: {
        // Counted before the check for removed items, so completedChildren can still reach
        // childCount when some children are left out of the list.
        ++m_progress.completedChildren;
        m_progress.currentName.reset();
        m_changes.markChanged(&DiskSpaceModel::progressChanged);
        if (m_removedIDs.contains(event.item.id))
            break;
        DiskSpaceItem item = event.item;
        // The scan sends the unread count in the event, beside the item, so it has to be copied
        // before the item is stored.
        item.unreadCount = event.count;
        // The summary takes the new item in; it is rebuilt only when items go.
        DiskSpaceSummary summary = m_summary;
        summary.byteCount += item.byteCount;
        if (item.isDirectory)
            ++summary.folderCount;
        else
            ++summary.fileCount;
        summary.unreadCount += item.unreadCount;
        // Without a preferred item the first arrival takes the cursor. With one, the others pass
        // by until that item comes. The cursor is held as an id, so it stays on its item when
        // larger ones are later inserted above it.
        const bool takesCursor =
            !m_cursorID && (!m_preferredCursorID || *m_preferredCursorID == item.id);
        // Copied because the item is moved into the store on the next line.
        const QString id = item.id;
        insert(std::move(item));
        m_changes.assign(m_summary, summary, &DiskSpaceModel::summaryChanged);
        if (takesCursor)
            m_changes.assign(m_cursorID, std::optional<QString>(id),
                             &DiskSpaceModel::cursorIDChanged);
        break;
    }
    case DiskSpaceEvent::Case::failed:
        // Only records the message; the run itself finishes when the stream ends.
        m_changes.assign(m_errorMessage, std::optional<QString>(event.text),
                         &DiskSpaceModel::errorMessageChanged);
        break;
    }
}

// Returns false in both directions for items of equal size and identical name. insert() relies on
// that to put the newcomer behind its equals, and comesBefore() to fall back to arrival. An item
// of 8192 bytes precedes one of 4096 whatever their names; at equal size "file2" precedes
// "file10".
bool DiskSpaceModel::precedes(uint32_t stored, uint32_t other) const
{
    const DiskSpaceItem &item = m_store[stored];
    const DiskSpaceItem &otherItem = m_store[other];
    if (item.byteCount != otherItem.byteCount)
        return item.byteCount > otherItem.byteCount;
    // Case and width are ignored first, through the sort keys made once per item, but decide
    // between names that are otherwise equal; only names that are still equal then
    // (canonically equivalent spellings) fall back to their code units, so that just identical
    // names keep their arrival order.
    if (const int order = m_sortKeys[stored].compare(m_sortKeys[other]); order != 0)
        return order < 0;
    if (const int order = m_tieCollator.compare(item.name, otherItem.name); order != 0)
        return order < 0;
    return QString::compare(item.name, otherItem.name) < 0;
}

// Adds the store index as the last criterion, so two different items are never equal. The binary
// search in rowIndex() needs this to land on exactly the wanted item and not on a twin.
bool DiskSpaceModel::comesBefore(uint32_t stored, uint32_t other) const
{
    if (precedes(stored, other))
        return true;
    if (precedes(other, stored))
        return false;
    return stored < other;
}

// Appends the item to the store and finds its place in the order by binary search. With sizes 30,
// 20, 20, 10 and a new 20 of the same name, middle 2 is not preceded, so lower becomes 3; middle 3
// is preceded, so upper becomes 3, and the item goes in at index 3.
void DiskSpaceModel::insert(DiskSpaceItem item)
{
    const auto stored = uint32_t(m_store.size());
    if (!m_storeIndex.contains(item.id))
        m_storeIndex.insert(item.id, stored);
    // The key and the item are appended together so that both vectors share one index. This has to
    // happen before the search, because precedes() reads the new item through that index.
    m_sortKeys.push_back(m_collator.sortKey(item.name));
    m_store.push_back(std::move(item));
    // The first position whose item the new one precedes: equal items keep arrival order.
    std::size_t lower = 0;
    std::size_t upper = m_order.size();
    while (lower < upper) {
        const std::size_t middle = (lower + upper) / 2;
        if (precedes(stored, m_order[middle]))
            upper = middle;
        else
            lower = middle + 1;
    }
    // The item is already stored here but not yet in m_order, so items() still shows the old list
    // to receivers of this signal.
    Q_EMIT itemAboutToBeInserted(qsizetype(lower));
    m_order.insert(m_order.begin() + std::ptrdiff_t(lower), stored);
    Q_EMIT itemInserted(qsizetype(lower));
    m_changes.markChanged(&DiskSpaceModel::itemsChanged);
    m_changes.markChanged(&DiskSpaceModel::rowsChanged);
}

// Counts afresh from items(), which follows m_order. Removed items that remain in m_store are
// therefore not included.
void DiskSpaceModel::rebuildSummary()
{
    DiskSpaceSummary summary;
    for (const DiskSpaceItem &item : items()) {
        summary.byteCount += item.byteCount;
        if (item.isDirectory)
            ++summary.folderCount;
        else
            ++summary.fileCount;
        summary.unreadCount += item.unreadCount;
    }
    m_changes.assign(m_summary, summary, &DiskSpaceModel::summaryChanged);
}

// Only sets the flag. The run is not superseded, so task() goes on applying events until the
// stream ends and then finishes as usual.
void DiskSpaceModel::stopButtonTapped()
{
    m_cancellation->cancel();
}

// MARK: Navigation

void DiskSpaceModel::show(const FileURL &directory, std::optional<QString> restoring)
{
    // Stops the old scan and, by raising the generation, makes task() discard events still queued
    // from it. The caller must have updated m_previous before, since resetItems() takes the parent
    // row from it, and must announce the changes afterwards.
    m_cancellation->cancel();
    ++m_generation;
    m_changes.assign(m_directory, directory, &DiskSpaceModel::directoryChanged);
    m_preferredCursorID = std::move(restoring);
    m_changes.assign(m_cursorID, std::optional<QString>(), &DiskSpaceModel::cursorIDChanged);
    m_changes.assign(m_selectedIDs, QSet<QString>(), &DiskSpaceModel::selectedIDsChanged);
    m_removedIDs.clear();
    // The parent row comes or goes with the navigation stack, also when there were no items.
    resetItems();
    m_changes.assign(m_summary, DiskSpaceSummary(), &DiskSpaceModel::summaryChanged);
    m_changes.assign(m_progress, DiskSpaceProgress(), &DiskSpaceModel::progressChanged);
    m_changes.assign(m_didListChildren, false, &DiskSpaceModel::didListChildrenChanged);
    m_changes.assign(m_errorMessage, std::optional<QString>(),
                     &DiskSpaceModel::errorMessageChanged);
    // Set already here, before the view starts task(), so that the emptied report does not pass
    // for an empty folder in between.
    m_changes.assign(m_isCalculating, true, &DiskSpaceModel::isCalculatingChanged);
    m_navigationID = QUuid::createUuid();
    m_changes.markChanged(&DiskSpaceModel::navigationIDChanged);
}

void DiskSpaceModel::openCursor()
{
    if (!m_cursorID)
        return;
    if (*m_cursorID == parentID) {
        backspaceKeyPressed();
        return;
    }
    const auto found = m_storeIndex.constFind(*m_cursorID);
    if (found == m_storeIndex.cend())
        return;
    const DiskSpaceItem &item = m_store[found.value()];
    if (item.isDirectory && !item.isSymlink) {
        // The copy is needed because show() clears m_store, which holds the item this reference
        // points to.
        const QString id = item.id;
        // Remembers the folder being left together with the item opened, so that going back can
        // put the cursor on it again. It comes before show() so that the parent row appears in the
        // same reset.
        m_previous.append(Place{m_directory, id});
        show(FileURL::fromPath(id), std::nullopt);
        m_changes.announce();
    }
}

bool DiskSpaceModel::backspaceKeyPressed()
{
    if (m_previous.isEmpty())
        return false;
    // Taken off the stack before show(), so the parent row disappears on return to the first
    // folder. After opening "/a/b" from "/a", this shows "/a" and prefers the item "/a/b" for the
    // cursor once it is measured again.
    const Place place = m_previous.takeLast();
    show(place.directory, place.cursorID);
    m_changes.announce();
    return true;
}

void DiskSpaceModel::rowClicked(const QString &id)
{
    m_changes.assign(m_cursorID, std::optional<QString>(id), &DiskSpaceModel::cursorIDChanged);
    m_changes.announce();
}

// MARK: Marks

void DiskSpaceModel::spaceKeyPressed()
{
    toggleSelectionAndAdvance();
}

void DiskSpaceModel::insertKeyPressed()
{
    toggleSelectionAndAdvance();
}

// Does nothing without a cursor or when its id is not in the rows. On the parent row it changes no
// mark but still moves on.
void DiskSpaceModel::toggleSelectionAndAdvance()
{
    if (!m_cursorID)
        return;
    const std::optional<qsizetype> index = rowIndex(*m_cursorID);
    if (!index)
        return;
    if (*m_cursorID != parentID) {
        // remove() returns false if the id was not marked, and then the id is inserted; one call
        // thus tests and toggles.
        if (!m_selectedIDs.remove(*m_cursorID))
            m_selectedIDs.insert(*m_cursorID);
        m_changes.markChanged(&DiskSpaceModel::selectedIDsChanged);
    }
    // With three rows, a cursor at index 2 fails the test 3 < 3 and stays where it is.
    if (*index + 1 < rows().size())
        m_changes.assign(m_cursorID, std::optional<QString>(rows().at(*index + 1).id),
                         &DiskSpaceModel::cursorIDChanged);
    m_changes.announce();
}

void DiskSpaceModel::selectAllKeyPressed()
{
    for (const DiskSpaceItem &item : items())
        m_selectedIDs.insert(item.id);
    m_changes.markChanged(&DiskSpaceModel::selectedIDsChanged);
    m_changes.announce();
}

void DiskSpaceModel::unselectAllKeyPressed()
{
    m_changes.assign(m_selectedIDs, QSet<QString>(), &DiskSpaceModel::selectedIDsChanged);
    m_changes.announce();
}

void DiskSpaceModel::invertSelectionKeyPressed()
{
    // Works on a copy so that assign() can compare the whole new set with the old one. Of the
    // items a, b and c with b marked, a and c end up marked.
    QSet<QString> inverted = m_selectedIDs;
    for (const DiskSpaceItem &item : items()) {
        if (!inverted.remove(item.id))
            inverted.insert(item.id);
    }
    m_changes.assign(m_selectedIDs, std::move(inverted), &DiskSpaceModel::selectedIDsChanged);
    m_changes.announce();
}

void DiskSpaceModel::applyNameMask(bool selecting,
                                   const std::function<bool(const QString &name)> &matches)
{
    // The matching ids are collected first, so the caller's function has run for all items before
    // a mark changes.
    QList<QString> matching;
    for (const DiskSpaceItem &item : items()) {
        if (matches(item.name))
            matching.append(item.id);
    }
    for (const QString &id : std::as_const(matching)) {
        if (selecting)
            m_selectedIDs.insert(id);
        else
            m_selectedIDs.remove(id);
    }
    m_changes.markChanged(&DiskSpaceModel::selectedIDsChanged);
    m_changes.announce();
}

// MARK: Removal

void DiskSpaceModel::removeTrashed(const QList<FileURL> &urls)
{
    QSet<QString> removed;
    // Item ids carry no trailing "/", so a folder given as "/a/b/" must be shortened to "/a/b" to
    // match.
    for (const FileURL &url : urls)
        removed.insert(pathWithoutTrailingSlash(url));

    const bool listsAny = std::any_of(removed.cbegin(), removed.cend(),
                                      [&](const QString &id) { return m_storeIndex.contains(id); });
    // Items the scan has not reported yet (deleted from the other panel, say) must not appear
    // when they arrive; nothing visible changes now.
    m_removedIDs.unite(removed);
    if (!listsAny)
        return;

    // Rows and cursor are recorded before anything is erased, because the nearest remaining row is
    // judged from the old order.
    const QList<QString> previousIDs = rowIDs();
    const std::optional<QString> previousCursor = m_cursorID;
    // Each run of removed items goes at once, the last first, so that the indexes of the runs
    // still to go stay valid.
    std::size_t end = m_order.size();
    // For the items A B C D E with B, C and E removed, the loop first announces 4 to 4 and then 1
    // to 2. D at index 3 is skipped in between by lowering end.
    while (end > 0) {
        if (!removed.contains(m_store[m_order[end - 1]].id)) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && removed.contains(m_store[m_order[begin - 1]].id))
            --begin;
        // The signals name the last removed item, while end lies one past it as erase() expects;
        // hence the end - 1.
        Q_EMIT itemsAboutToBeRemoved(qsizetype(begin), qsizetype(end - 1));
        m_order.erase(m_order.begin() + std::ptrdiff_t(begin),
                      m_order.begin() + std::ptrdiff_t(end));
        Q_EMIT itemsRemoved(qsizetype(begin), qsizetype(end - 1));
        end = begin;
    }
    // Done along with the erasure, since rowIndex() expects an id found in m_storeIndex to be
    // present in the order.
    for (const QString &id : std::as_const(removed))
        m_storeIndex.remove(id);
    m_changes.markChanged(&DiskSpaceModel::itemsChanged);
    m_changes.markChanged(&DiskSpaceModel::rowsChanged);
    m_selectedIDs.subtract(removed);
    m_changes.markChanged(&DiskSpaceModel::selectedIDsChanged);
    rebuildSummary();
    m_changes.assign(m_cursorID, cursorAfterRemoval(previousIDs, previousCursor, rowIDs()),
                     &DiskSpaceModel::cursorIDChanged);
    m_changes.announce();
}

// Keeps the cursor if its row is still visible, otherwise looks below its old place first and then
// above. With the rows "..", a, b, c and the cursor on b, removing b and c finds nothing below and
// returns a. Without an earlier cursor, or with one that was not among the old rows, the first
// visible row is taken; with no rows there is no cursor.
std::optional<QString>
DiskSpaceModel::cursorAfterRemoval(const QList<QString> &previousIDs,
                                   const std::optional<QString> &previousCursor,
                                   const QList<QString> &visibleIDs)
{
    const QSet<QString> visible(visibleIDs.cbegin(), visibleIDs.cend());
    if (previousCursor && visible.contains(*previousCursor))
        return previousCursor;
    if (previousCursor) {
        const qsizetype index = previousIDs.indexOf(*previousCursor);
        if (index >= 0) {
            for (qsizetype i = index + 1; i < previousIDs.size(); ++i) {
                if (visible.contains(previousIDs.at(i)))
                    return previousIDs.at(i);
            }
            for (qsizetype i = index - 1; i >= 0; --i) {
                if (visible.contains(previousIDs.at(i)))
                    return previousIDs.at(i);
            }
        }
    }
    if (visibleIDs.isEmpty())
        return std::nullopt;
    return visibleIDs.first();
}

} // namespace Bifold
