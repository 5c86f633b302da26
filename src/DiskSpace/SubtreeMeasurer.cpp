#include "SubtreeMeasurer.h"

#include "Bifold/Support/DirectoryEntries.h"
#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Bifold::DiskSpaceDetail {

namespace {

// getdents64 fills whole records; 64 KiB holds a couple of thousand typical names, so even a
// large folder is read in a few calls.
constexpr size_t bufferSize = size_t{64} * 1024;
// Entries are added to the shared figures in batches so that threads rarely touch the same
// cache line; a batch is small enough that the 256-entry progress rhythm stays exact for a
// folder read by one thread.
constexpr int64_t batchSize = 64;
constexpr int64_t progressRhythm = 256;

int openFolder(int parentFd, const char *name)
{
    // O_NOFOLLOW: a folder replaced by a link after it was stat'ed is not followed.
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

struct SubtreeMeasurer::Folder
{
    UniqueFd fd;
};

SubtreeMeasurer::SubtreeMeasurer(StopTest stopped, unsigned helperCount)
    : m_stopped(std::move(stopped))
    , m_helperCount(helperCount)
{}

SubtreeMeasurer::~SubtreeMeasurer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_wake.notify_all();
    for (std::thread &helper : m_helpers)
        helper.join();
}

void SubtreeMeasurer::startHelpers()
{
    m_helpers.reserve(m_helperCount);
    for (unsigned i = 0; i < m_helperCount; ++i)
        m_helpers.emplace_back([this] { helperLoop(); });
}

Measured SubtreeMeasurer::measure(int parentFd, const std::string &name, int64_t ownSize,
                                  const BatchCallback &onBatch)
{
    const int fd = openFolder(parentFd, name.c_str());
    if (fd < 0)
        return Measured{ownSize, 1, false};
    if (m_helpers.empty() && m_helperCount > 0)
        startHelpers();

    m_entries = 0;
    m_bytes = ownSize;
    m_unread = 0;
    m_cancelled = false;
    m_onBatch = &onBatch;

    std::vector<char> buffer(bufferSize);
    auto root = std::make_shared<Folder>(Folder{UniqueFd(fd)});
    std::unique_lock lock(m_mutex);
    ++m_running;
    lock.unlock();
    read(root, buffer);
    root.reset();
    lock.lock();
    --m_running;
    drain(lock, buffer);
    m_onBatch = nullptr;
    return Measured{m_bytes.load(), m_unread.load(), m_cancelled.load()};
}

void SubtreeMeasurer::drain(std::unique_lock<std::mutex> &lock, std::vector<char> &buffer)
{
    for (;;) {
        m_wake.wait(lock, [this] { return !m_stack.empty() || m_running == 0; });
        if (m_stack.empty())
            return;
        readNext(lock, buffer);
    }
}

void SubtreeMeasurer::helperLoop()
{
    std::vector<char> buffer(bufferSize);
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_shutdown || !m_stack.empty(); });
        --m_idle;
        if (m_shutdown)
            return;
        readNext(lock, buffer);
    }
}

void SubtreeMeasurer::readNext(std::unique_lock<std::mutex> &lock, std::vector<char> &buffer)
{
    Pending pending = std::move(m_stack.back());
    m_stack.pop_back();
    ++m_running;
    lock.unlock();
    open(std::move(pending), buffer);
    lock.lock();
    // The measuring thread waits for the moment nothing is left and nobody is reading.
    if (--m_running == 0 && m_stack.empty())
        m_wake.notify_all();
}

void SubtreeMeasurer::open(Pending pending, std::vector<char> &buffer)
{
    // After a stop the remaining folders are only taken off the stack.
    if (m_cancelled.load(std::memory_order_relaxed))
        return;
    const int fd = openFolder(pending.parent->fd.get(), pending.name.c_str());
    pending.parent.reset();
    if (fd < 0) {
        m_unread.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    read(std::make_shared<Folder>(Folder{UniqueFd(fd)}), buffer);
}

void SubtreeMeasurer::read(const std::shared_ptr<Folder> &folder, std::vector<char> &buffer)
{
    const int fd = folder->fd.get();
    std::vector<Pending> subfolders;
    int64_t entries = 0;
    int64_t bytes = 0;
    const int error = readDirectoryEntries(
        fd, buffer,
        [&](const DirectoryEntry &entry) {
            if (m_cancelled.load(std::memory_order_relaxed) || m_stopped()) {
                m_cancelled = true;
                return false;
            }
            struct stat status;
            bool isFolder = false;
            if (::fstatat(fd, entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                bytes += static_cast<int64_t>(status.st_blocks) * 512;
                isFolder = S_ISDIR(status.st_mode);
            } else {
                // Nothing is known of the entry's size, but a folder it lists still counts as
                // unreadable when it cannot be opened.
                isFolder = entry.type == DT_DIR;
            }
            if (isFolder)
                subfolders.push_back(Pending{folder, entry.name});
            if (++entries == batchSize) {
                count(entries, bytes);
                entries = 0;
                bytes = 0;
            }
            return true;
        },
        // Hand the folders found so far to idle threads before reading on.
        [&] { push(subfolders); });
    if (error != 0)
        m_unread.fetch_add(1, std::memory_order_relaxed);
    count(entries, bytes);
}

void SubtreeMeasurer::push(std::vector<Pending> &folders)
{
    if (folders.empty())
        return;
    size_t idle = 0;
    {
        const std::lock_guard lock(m_mutex);
        for (Pending &pending : folders)
            m_stack.push_back(std::move(pending));
        idle = m_idle;
    }
    // Wake one idle helper per folder, or all of them when there are more folders than helpers.
    if (folders.size() >= idle) {
        m_wake.notify_all();
    } else {
        for (size_t i = 0; i < folders.size(); ++i)
            m_wake.notify_one();
    }
    folders.clear();
}

void SubtreeMeasurer::count(int64_t entries, int64_t bytes)
{
    if (entries == 0 && bytes == 0)
        return;
    m_bytes.fetch_add(bytes, std::memory_order_relaxed);
    const int64_t before = m_entries.fetch_add(entries, std::memory_order_relaxed);
    const int64_t after = before + entries;
    // One call for each multiple of 256 the count passed.
    const int64_t passed = (after / progressRhythm) - (before / progressRhythm);
    if (passed > 0 && m_onBatch != nullptr && *m_onBatch) {
        const std::lock_guard lock(m_batchMutex);
        for (int64_t i = 0; i < passed; ++i)
            (*m_onBatch)();
    }
}

} // namespace Bifold::DiskSpaceDetail
