#include "SearchWalk.h"

#include "Bifold/Listing/ContentSearch.h"
#include "Bifold/Listing/SearchRun.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <string_view>

namespace Bifold::SearchDetail {

namespace {

// Room for a few hundred entries per directory read, so that a large folder is listed in many
// slices that threads test side by side.
constexpr size_t listingBufferSize = size_t{16} * 1024;
// A slice that fills less than this is most likely the whole rest of its folder: the thread
// that read it reads on instead of handing the folder's next read to another thread.
constexpr size_t smallSlice = listingBufferSize / 2;
// Folders opened ahead of the merge, on top of the ones open above it.
constexpr size_t maximumOpenFolders = 256;

// One directory read; the byte count, 0 at the end of the folder, or -1 with errno set.
ssize_t readDirectory(int fd, char *buffer)
{
    for (;;) {
        const ssize_t read = ::getdents64(fd, buffer, listingBufferSize);
        if (read >= 0 || errno != EINTR)
            return read;
    }
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

size_t entryCount(const char *buffer, size_t byteCount)
{
    size_t count = 0;
    for (size_t offset = 0; offset < byteCount;) {
        const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
        offset += entry->d_reclen;
        count += isDotOrDotDot(entry->d_name) ? 0 : 1;
    }
    return count;
}

} // namespace

// One folder of the walk. Its identity and names are set once, by the task that opens it,
// before any task that uses them is queued; fd, users, segments and listed are guarded by the
// walk's mutex, and fd stays valid while the caller holds one of its uses.
struct SearchWalk::Folder
{
    // Not owned, so that a walk stopped halfway leaves no cycle behind: a folder is held by its
    // parent's segment until it is merged, and the merge keeps each folder until its subtree is.
    Folder *parent = nullptr;
    // The folder's own name as the file system's bytes; empty for the start folder.
    std::string name;
    std::vector<uint32_t> key;
    UniqueFd fd;
    // What still needs fd: the folder's reading, each slice being tested and each subfolder not
    // yet opened. The last one closes it, so that a walk holds few folders open.
    size_t users = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // The path of the folder's URL ending in "/", the parent path of its hits, and its
    // canonical path ending in "/".
    QString urlPrefix;
    QString parentPath;
    QString canonicalPrefix;

    // Slices read and not yet merged, in listing order.
    std::deque<Segment> segments;
    // No slice is read after the last one in segments.
    bool listed = false;
    // Slices read so far; only the one task that reads the folder touches it.
    uint32_t sliceCount = 0;
};

struct SearchWalk::Record
{
    enum class Kind { hit, skippedFolder, folder };

    Kind kind = Kind::hit;
    SearchHit hit;
    QString id;
    std::shared_ptr<Folder> folder;
};

struct SearchWalk::Segment
{
    std::vector<Record> records;
    size_t entryCount = 0;
    bool done = false;
};

// What one thread needs to run tasks: its listing buffer and its own content test, which owns
// its read buffers.
struct SearchWalk::Context
{
    explicit Context(const SearchRequest &request)
        : buffer(std::make_unique<char[]>(listingBufferSize))
        , content(request.containingText)
    {}

    std::unique_ptr<char[]> buffer;
    ContentSearch content;
};

SearchWalk::SearchWalk(const SearchRequest &request, std::stop_token stop, unsigned threadCount,
                       size_t lookAhead)
    : m_request(request)
    , m_pattern(request.pattern)
    , m_threadCount(std::max(threadCount, 1U))
    , m_lookAhead(std::max<size_t>(lookAhead, 1))
    , m_forwardStop(std::move(stop), [this] { stopAll(); })
{}

SearchWalk::~SearchWalk()
{
    stopWorkers();
}

void SearchWalk::run(const std::function<void(SearchFinding &&)> &onFinding)
{
    const std::stop_token stop = m_stopSource.get_token();
    throwIfCancelled(stop);
    // The start folder may be reached through a symbolic link; everything below it is not.
    const QByteArray start = m_request.directory.encodedPath();
    auto root = std::make_shared<Folder>();
    root->fd = UniqueFd(::open(start.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status{};
    if (!root->fd || ::fstat(root->fd.get(), &status) != 0) {
        onFinding(SearchFinding{SearchFinding::Kind::skippedFolder, {}, {}});
        return;
    }
    root->users = 1;
    m_openFolders = 1;
    root->device = status.st_dev;
    root->inode = status.st_ino;
    // Hits are the start URL with components appended, exactly as FileURL::appending writes
    // them; their ids are its canonical path with the names appended.
    root->urlPrefix = m_request.directory.path();
    if (!root->urlPrefix.endsWith(u'/'))
        root->urlPrefix.append(u'/');
    root->canonicalPrefix = m_request.directory.canonicalPath();
    if (!root->canonicalPrefix.endsWith(u'/'))
        root->canonicalPrefix.append(u'/');
    root->parentPath = root->urlPrefix;
    if (root->parentPath.size() > 1)
        root->parentPath.chop(1);
    m_tasks.push(Task{root, {0}, false});

    try {
        if (m_threadCount > 1) {
            m_workers.reserve(m_threadCount);
            for (unsigned i = 0; i < m_threadCount; ++i)
                m_workers.emplace_back([this] { workerLoop(); });
        }
        merge(root, onFinding);
    } catch (...) {
        stopWorkers();
        // A stop that a failing thread set reports that thread's error.
        if (m_error)
            std::rethrow_exception(m_error);
        throw;
    }
    stopWorkers();
}

void SearchWalk::stopAll()
{
    m_stopSource.request_stop();
    // Taking the lock orders the stop before the wait of anyone who tested it just before.
    {
        const std::lock_guard lock(m_mutex);
    }
    m_work.notify_all();
    m_progress.notify_all();
}

void SearchWalk::stopWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_work.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
}

void SearchWalk::fail(std::exception_ptr error)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::move(error);
    }
    stopAll();
}

bool SearchWalk::admits(const Task &task) const
{
    if (m_pendingEntries.load(std::memory_order_relaxed) >= m_lookAhead)
        return false;
    return !task.opens || m_openFolders < maximumOpenFolders;
}

void SearchWalk::release(Folder &folder, UniqueFd &closing)
{
    Q_ASSERT_X(folder.users > 0, "SearchWalk::release", "a folder's fd was released too often");
    if (--folder.users > 0)
        return;
    closing = std::move(folder.fd);
    --m_openFolders;
}

bool SearchWalk::canTake() const
{
    return !m_finished && !m_stopSource.stop_requested() && !m_tasks.empty() &&
           admits(m_tasks.top());
}

void SearchWalk::workerLoop()
{
    Context context(m_request);
    std::optional<Task> next;
    for (;;) {
        if (!next) {
            std::unique_lock lock(m_mutex);
            ++m_waitingWorkers;
            bool blocked = false;
            m_work.wait(lock, [&] {
                if (m_finished || m_stopSource.stop_requested())
                    return true;
                if (m_tasks.empty())
                    return false;
                const bool admitted = admits(m_tasks.top());
                if (!admitted && !blocked)
                    ++m_blockedWorkers;
                else if (admitted && blocked)
                    --m_blockedWorkers;
                blocked = !admitted;
                return admitted;
            });
            --m_waitingWorkers;
            if (blocked)
                --m_blockedWorkers;
            if (m_finished || m_stopSource.stop_requested())
                return;
            next = m_tasks.top();
            m_tasks.pop();
            // One at a time: a worker that takes a task wakes the next one if more may start.
            if (m_blockedWorkers > 0 && canTake())
                m_work.notify_one();
        }
        Task task = std::move(*next);
        next.reset();
        try {
            runTask(std::move(task), context, &next);
        } catch (const OperationCancelled &) {
            // The merge sees the stop itself.
        } catch (...) {
            fail(std::current_exception());
        }
    }
}

void SearchWalk::runTask(Task task, Context &context, std::optional<Task> *next)
{
    const std::stop_token stop = m_stopSource.get_token();
    Folder &folder = *task.folder;
    // The use of the parent's fd that opening this folder needed, and whether this folder's fd
    // is still to be counted among the open ones; both settle in the first locked section.
    bool holdsParent = task.opens;
    bool countsOpened = false;
    std::vector<Task> children;

    // Runs body in one locked section that also settles the above, queues children, and takes
    // the next task for a worker when the folder's work here is over; notifies after unlocking.
    const auto publish = [&](bool last, auto &&body) {
        UniqueFd closingParent;
        UniqueFd closing;
        bool wakeMerge = false;
        size_t wakeWorkers = 0;
        size_t pushed = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (countsOpened) {
                ++m_openFolders;
                countsOpened = false;
            }
            if (holdsParent) {
                release(*folder.parent, closingParent);
                holdsParent = false;
            }
            // Each subfolder opens itself relative to this folder later.
            folder.users += children.size();
            body(closing, pushed);
            wakeMerge = m_awaited == &folder;
            for (Task &child : children) {
                wakeMerge = wakeMerge || m_awaited == child.folder.get();
                m_tasks.push(std::move(child));
            }
            pushed += children.size();
            wakeWorkers = std::min(pushed, m_waitingWorkers);
            children.clear();
            if (last && next != nullptr && canTake()) {
                *next = m_tasks.top();
                m_tasks.pop();
            }
            // Closing a folder may let a blocked worker open one.
            if (wakeWorkers == 0 && m_blockedWorkers > 0 && canTake())
                wakeWorkers = 1;
        }
        if (wakeMerge)
            m_progress.notify_one();
        for (size_t i = 0; i < wakeWorkers; ++i)
            m_work.notify_one();
    };
    // Ends the folder's listing, with a skippedFolder finding when it could not be read.
    const auto finish = [&](bool unreadable, bool reading, UniqueFd &closing) {
        if (unreadable) {
            Segment segment;
            segment.records.push_back(Record{Record::Kind::skippedFolder, {}, {}, {}});
            segment.done = true;
            folder.segments.push_back(std::move(segment));
        }
        folder.listed = true;
        if (reading)
            release(folder, closing);
    };

    if (task.opens) {
        Folder &parent = *folder.parent;
        UniqueFd fd(::openat(parent.fd.get(), folder.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status{};
        const bool opened = bool(fd);
        const bool entered = opened && ::fstat(fd.get(), &status) == 0;
        // No task uses the folder's fd before this one queues them.
        folder.fd = std::move(fd);
        if (opened) {
            folder.users = 1;
            countsOpened = true;
        }
        if (!entered) {
            return publish(true,
                           [&](UniqueFd &closing, size_t &) { finish(true, opened, closing); });
        }
        // A folder already open above this one (bind mounts can loop) is not entered again.
        for (const Folder *above = &parent; above != nullptr; above = above->parent) {
            if (above->device == status.st_dev && above->inode == status.st_ino)
                return publish(true,
                               [&](UniqueFd &closing, size_t &) { finish(false, true, closing); });
        }
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
        const QString decoded = decodeFileName(folder.name);
        folder.urlPrefix = parent.urlPrefix + decoded + u'/';
        folder.canonicalPrefix = parent.canonicalPrefix + decoded + u'/';
        folder.parentPath = folder.urlPrefix;
        folder.parentPath.chop(1);
    }

    // The reading holds a use of the fd until the folder ends, so fd stays valid here.
    const int fd = folder.fd.get();
    char *const buffer = context.buffer.get();
    throwIfCancelled(stop);
    ssize_t read = readDirectory(fd, buffer);
    for (;;) {
        if (read <= 0) {
            return publish(true,
                           [&](UniqueFd &closing, size_t &) { finish(read < 0, true, closing); });
        }
        const auto byteCount = static_cast<size_t>(read);
        const uint32_t slice = folder.sliceCount++;
        if (byteCount >= smallSlice) {
            // A full read means a large folder: another thread reads its next slice while this
            // one tests this slice.
            Segment *segment = nullptr;
            publish(false, [&](UniqueFd &, size_t &pushed) {
                segment = &folder.segments.emplace_back();
                segment->entryCount = entryCount(buffer, byteCount);
                m_pendingEntries += segment->entryCount;
                // The slice being tested uses the fd too.
                ++folder.users;
                std::vector<uint32_t> key = folder.key;
                key.push_back(slice + 1);
                m_tasks.push(Task{task.folder, std::move(key), false});
                ++pushed;
            });
            processSlice(task.folder, slice, context, byteCount, *segment, children);
            return publish(true, [&](UniqueFd &closing, size_t &) {
                segment->done = true;
                release(folder, closing);
            });
        }
        // A small read is most likely the whole rest of the folder: test it, then make sure of
        // the end before publishing both at once, unless listing on would pass the look-ahead.
        Segment segment;
        segment.entryCount = entryCount(buffer, byteCount);
        processSlice(task.folder, slice, context, byteCount, segment, children);
        segment.done = true;
        const bool readsOn =
            m_pendingEntries.load(std::memory_order_relaxed) + segment.entryCount < m_lookAhead;
        if (readsOn) {
            throwIfCancelled(stop);
            read = readDirectory(fd, buffer);
        }
        const bool ends = !readsOn || read <= 0;
        publish(ends, [&](UniqueFd &closing, size_t &pushed) {
            m_pendingEntries += segment.entryCount;
            folder.segments.push_back(std::move(segment));
            if (!readsOn) {
                std::vector<uint32_t> key = folder.key;
                key.push_back(slice + 1);
                m_tasks.push(Task{task.folder, std::move(key), false});
                ++pushed;
            } else if (read <= 0) {
                finish(read < 0, true, closing);
            }
        });
        if (ends)
            return;
    }
}

void SearchWalk::processSlice(const std::shared_ptr<Folder> &folder, uint32_t slice,
                              Context &context, size_t byteCount, Segment &segment,
                              std::vector<Task> &children)
{
    const std::stop_token stop = m_stopSource.get_token();
    const char *const buffer = context.buffer.get();
    const int directoryFd = folder->fd.get();
    for (size_t offset = 0; offset < byteCount;) {
        const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
        offset += entry->d_reclen;
        const char *const entryName = entry->d_name;
        if (isDotOrDotDot(entryName))
            continue;
        throwIfCancelled(stop);
        const std::string_view name(entryName);
        // Hidden items are neither reported nor entered.
        if (!m_request.showsHidden && name.front() == '.')
            continue;

        unsigned type = entry->d_type;
        struct stat status{};
        enum class Status { unread, known, unknown } statusState = Status::unread;
        const auto readStatus = [&] {
            if (statusState == Status::unread) {
                statusState = ::fstatat(directoryFd, entryName, &status, AT_SYMLINK_NOFOLLOW) == 0
                                  ? Status::known
                                  : Status::unknown;
            }
            return statusState == Status::known;
        };
        // Most file systems name the type in the entry; only the others cost a stat here.
        if (type == DT_UNKNOWN && readStatus())
            type = IFTODT(status.st_mode);

        if (m_pattern.matches(name)) {
            bool accepted = false;
            if (!context.content.isActive()) {
                readStatus();
                accepted = true;
            } else if (type == DT_REG) {
                // Folders and symbolic links never contain text, and neither does anything
                // that is not a regular file: opening a FIFO or a device could block or act on
                // hardware.
                const UniqueFd file =
                    ContentSearch::openRegularFile(directoryFd, entryName, status);
                if (file && context.content.contains(file.get(), status.st_size, stop)) {
                    statusState = Status::known;
                    accepted = true;
                }
            }
            if (accepted) {
                const QString decoded = decodeFileName(name);
                Record record;
                record.hit.url = FileURL::fromPath(folder->urlPrefix + decoded);
                record.hit.name = decoded;
                record.hit.parentPath = folder->parentPath;
                SearchRun::describe(record.hit, statusState == Status::known ? &status : nullptr);
                record.id = folder->canonicalPrefix + decoded;
                segment.records.push_back(std::move(record));
            }
        }

        if (type == DT_DIR && m_request.includesSubdirectories) {
            auto child = std::make_shared<Folder>();
            child->parent = folder.get();
            child->name = entryName;
            child->key = folder->key;
            child->key.push_back(slice);
            child->key.push_back(static_cast<uint32_t>(segment.records.size()));
            std::vector<uint32_t> taskKey = child->key;
            taskKey.push_back(0);
            children.push_back(Task{child, std::move(taskKey), true});
            segment.records.push_back(Record{Record::Kind::folder, {}, {}, std::move(child)});
        }
    }
}

void SearchWalk::merge(const std::shared_ptr<Folder> &root,
                       const std::function<void(SearchFinding &&)> &onFinding)
{
    const std::stop_token stop = m_stopSource.get_token();
    Context context(m_request);
    // The folders open above the merge's place: the segment and record it reached in each.
    struct Place
    {
        std::shared_ptr<Folder> folder;
        size_t segment = 0;
        size_t record = 0;
    };
    std::vector<Place> path{Place{root}};
    // The findings to hand out next, and the folders merged to their end.
    std::vector<Record *> ready;
    std::vector<std::shared_ptr<Folder>> ended;
    std::vector<std::shared_ptr<Folder>> released;

    std::unique_lock lock(m_mutex);
    while (!path.empty()) {
        // Drop the segments handed out so far. The lock is taken once for each run of ready
        // slices, not once for each slice, so that the merge hardly competes with the team.
        size_t entries = 0;
        const auto drop = [&](Folder &folder, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                entries += folder.segments.front().entryCount;
                folder.segments.pop_front();
            }
        };
        for (Place &place : path) {
            drop(*place.folder, place.segment);
            place.segment = 0;
        }
        for (const std::shared_ptr<Folder> &folder : ended)
            drop(*folder, folder->segments.size());
        released.swap(ended);
        ended.clear();
        m_pendingEntries -= entries;
        bool wake = entries > 0 && m_blockedWorkers > 0 && canTake();

        // Go as far as the slices are ready, in walk order.
        ready.clear();
        while (!path.empty()) {
            Place &place = path.back();
            Folder &folder = *place.folder;
            if (place.segment < folder.segments.size() && folder.segments[place.segment].done) {
                Segment &segment = folder.segments[place.segment];
                if (place.record == segment.records.size()) {
                    ++place.segment;
                    place.record = 0;
                    continue;
                }
                Record &record = segment.records[place.record++];
                if (record.kind == Record::Kind::folder)
                    path.push_back(Place{record.folder});
                else
                    ready.push_back(&record);
                continue;
            }
            if (place.segment == folder.segments.size() && folder.listed) {
                ended.push_back(std::move(place.folder));
                path.pop_back();
                continue;
            }
            break;
        }

        if (ready.empty() && !path.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            throwIfCancelled(stop);
            const std::shared_ptr<Folder> &folder = path.back().folder;
            // The earliest task is the one the merge waits for, unless a worker has it
            // already: the merge runs it itself rather than wait for a free worker.
            if (path.back().segment == folder->segments.size() && !m_tasks.empty() &&
                m_tasks.top().folder == folder) {
                Task task = m_tasks.top();
                m_tasks.pop();
                lock.unlock();
                if (wake)
                    m_work.notify_one();
                released.clear();
                runTask(std::move(task), context, nullptr);
                lock.lock();
                continue;
            }
            if (wake) {
                lock.unlock();
                m_work.notify_one();
                released.clear();
                lock.lock();
                continue;
            }
            m_awaited = folder.get();
            m_progress.wait(lock);
            m_awaited = nullptr;
            continue;
        }

        lock.unlock();
        if (wake)
            m_work.notify_one();
        released.clear();
        for (Record *record : ready) {
            throwIfCancelled(stop);
            onFinding(SearchFinding{record->kind == Record::Kind::hit
                                        ? SearchFinding::Kind::hit
                                        : SearchFinding::Kind::skippedFolder,
                                    std::move(record->hit), std::move(record->id)});
        }
        lock.lock();
    }
}

} // namespace Bifold::SearchDetail
