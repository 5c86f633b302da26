#include "SearchRun.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Bifold {

namespace {

constexpr qsizetype batchSize = 50;
// Room for several hundred entries per getdents call, as readdir would use.
constexpr size_t listingBufferSize = 32 * 1024;

} // namespace

void SearchRun::describe(SearchHit &hit, const struct stat *status)
{
    if (status == nullptr)
        return;
    hit.isSymlink = S_ISLNK(status->st_mode);
    hit.isDirectory = S_ISDIR(status->st_mode);
    if (!hit.isDirectory && !hit.isSymlink)
        hit.size = static_cast<int64_t>(status->st_size);
    hit.modified = Timestamp(std::chrono::seconds(status->st_mtim.tv_sec) +
                             std::chrono::nanoseconds(status->st_mtim.tv_nsec));
}

SearchRun::SearchRun(const SearchRequest &request, Sink sink, std::stop_token stop)
    : m_request(request)
    , m_sink(std::move(sink))
    , m_stop(std::move(stop))
    , m_pattern(request.pattern)
    , m_content(request.containingText)
{
    m_pending.reserve(batchSize);
}

void SearchRun::run()
{
    try {
        walk();
    } catch (...) {
        // Hits found before a cancellation are still offered.
        m_folders.clear();
        flush();
        throw;
    }
    flush();
}

void SearchRun::walk()
{
    throwIfCancelled(m_stop);
    // The start folder may be reached through a symbolic link; everything below it is not.
    const QByteArray start = m_request.directory.encodedPath();
    UniqueFd fd(::open(start.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status{};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        skipped();
        return;
    }
    pushFolder(std::move(fd), status, {});
    while (!m_folders.empty()) {
        Folder &folder = m_folders.back();
        if (folder.position >= folder.end) {
            const ssize_t read = ::getdents64(folder.fd.get(), folder.buffer, listingBufferSize);
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                if (read < 0)
                    skipped();
                m_folders.pop_back();
                continue;
            }
            folder.position = 0;
            folder.end = static_cast<size_t>(read);
        }
        const auto *entry =
            reinterpret_cast<const struct dirent64 *>(folder.buffer + folder.position);
        folder.position += entry->d_reclen;
        throwIfCancelled(m_stop);
        visit(*entry);
    }
}

void SearchRun::pushFolder(UniqueFd fd, const struct stat &status, std::string name)
{
    const size_t depth = m_folders.size();
    if (m_buffers.size() <= depth)
        m_buffers.push_back(std::make_unique<char[]>(listingBufferSize));
    Folder folder;
    folder.fd = std::move(fd);
    folder.buffer = m_buffers[depth].get();
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    folder.name = std::move(name);
    m_folders.push_back(std::move(folder));
}

void SearchRun::visit(const struct dirent64 &entry)
{
    const char *const entryName = entry.d_name;
    const std::string_view name(entryName);
    if (name.empty() || name == "." || name == "..")
        return;
    // Hidden items are neither reported nor entered.
    if (!m_request.showsHidden && name.front() == '.')
        return;

    const int directoryFd = m_folders.back().fd.get();
    unsigned type = entry.d_type;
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
        if (!m_content.isActive()) {
            readStatus();
            accept(name, statusState == Status::known ? &status : nullptr);
        } else if (type == DT_REG) {
            // Folders and symbolic links never contain text, and neither does anything that is
            // not a regular file: opening a FIFO or a device could block or act on hardware.
            const UniqueFd file = ContentSearch::openRegularFile(directoryFd, entryName, status);
            if (file && m_content.contains(file.get(), status.st_size, m_stop))
                accept(name, &status);
        }
    }

    if (type == DT_DIR && m_request.includesSubdirectories)
        descend(entryName);
}

void SearchRun::descend(const char *name)
{
    const int parentFd = m_folders.back().fd.get();
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status{};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        skipped();
        return;
    }
    for (const Folder &open : m_folders) {
        if (open.device == status.st_dev && open.inode == status.st_ino)
            return;
    }
    pushFolder(std::move(fd), status, std::string(name));
}

void SearchRun::nameFolder(size_t depth)
{
    Folder &folder = m_folders[depth];
    if (folder.named)
        return;
    if (depth == 0) {
        // Hits are the start URL with components appended, exactly as FileURL::appending
        // writes them; their ids are its canonical path with the names appended.
        folder.urlPrefix = m_request.directory.path();
        if (!folder.urlPrefix.endsWith(u'/'))
            folder.urlPrefix.append(u'/');
        folder.canonicalPrefix = m_request.directory.canonicalPath();
        if (!folder.canonicalPrefix.endsWith(u'/'))
            folder.canonicalPrefix.append(u'/');
    } else {
        nameFolder(depth - 1);
        const Folder &parent = m_folders[depth - 1];
        const QString decoded = decodeFileName(folder.name);
        folder.urlPrefix = parent.urlPrefix + decoded + u'/';
        folder.canonicalPrefix = parent.canonicalPrefix + decoded + u'/';
    }
    folder.parentPath = folder.urlPrefix;
    if (folder.parentPath.size() > 1)
        folder.parentPath.chop(1);
    folder.named = true;
}

void SearchRun::accept(std::string_view name, const struct stat *status)
{
    const size_t depth = m_folders.size() - 1;
    nameFolder(depth);
    const Folder &folder = m_folders[depth];
    const QString decoded = decodeFileName(name);
    QString id = folder.canonicalPrefix + decoded;
    if (m_delivered.contains(id))
        return;
    m_delivered.insert(std::move(id));

    SearchHit hit;
    hit.url = FileURL::fromPath(folder.urlPrefix + decoded);
    hit.name = decoded;
    hit.parentPath = folder.parentPath;
    describe(hit, status);
    m_pending.push_back(std::move(hit));
    if (m_pending.size() >= batchSize)
        flush();
}

void SearchRun::skipped()
{
    m_sink(SearchEvent::makeSkippedFolder());
}

void SearchRun::flush()
{
    if (m_pending.isEmpty())
        return;
    QList<SearchHit> batch;
    batch.reserve(batchSize);
    batch.swap(m_pending);
    m_sink(SearchEvent::makeHits(std::move(batch)));
}

} // namespace Bifold
