#include "CopyRoutine.h"

#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Bifold {

namespace {

// The read/write fallback moves data through a buffer of this size, which is also its progress
// step. A buffer that stays in the processor's cache copies markedly faster than a larger one.
constexpr size_t bufferBytes = size_t{128} << 10;
constexpr size_t pageBytes = 4096;

struct FreeDeleter
{
    void operator()(char *memory) const { std::free(memory); }
};

// Internal control flow: a failing step and a stop unwind to copyRecursively, which turns them
// into its result.
struct Failure
{
    int error;
};

struct Stopped
{};

[[noreturn]] void fail(int error)
{
    throw Failure{error != 0 ? error : EIO};
}

[[noreturn]] void failWithErrno()
{
    fail(errno);
}

struct DirectoryCloser
{
    void operator()(DIR *directory) const { closedir(directory); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

struct Entry
{
    std::string name;
    ino_t inode;
};

// The errors of FICLONE and copy_file_range that mean "not this way between these files", after
// which plain reading and writing still works.
bool isUnsupported(int error)
{
    switch (error) {
    case EXDEV:
    case EOPNOTSUPP:
    case ENOSYS:
    case EINVAL:
    case EBADF:
    case ETXTBSY:
    case EPERM:
    case ENOTTY:
        return true;
    default:
        return false;
    }
}

// The access and modification times in the form futimens and utimensat take.
std::array<timespec, 2> entryTimes(const struct stat &status)
{
    return {status.st_atim, status.st_mtim};
}

class Copier
{
public:
    Copier(const CopyCallback &callback, CopiedEntries *copied)
        : m_callback(callback)
        , m_copied(copied)
    {}

    void run(const QByteArray &source, const QByteArray &target)
    {
        m_path.assign(withoutTrailingSlashes(source));
        const std::string targetPath(withoutTrailingSlashes(target));
        struct stat status{};
        if (fstatat(AT_FDCWD, m_path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            failWithErrno();
        const size_t slash = m_path.find_last_of('/');
        const size_t nameStart = slash == std::string::npos || m_path.size() == 1 ? 0 : slash + 1;
        // A copy of its own, since m_path grows and shrinks during the walk.
        const std::string sourcePath = m_path;
        m_recordName = sourcePath;
        copyEntry(AT_FDCWD, sourcePath.c_str(), AT_FDCWD, targetPath.c_str(), nameStart, status);
    }

private:
    // A trailing "/" would make the system follow a final symbolic link; the root stays "/".
    static std::string_view withoutTrailingSlashes(const QByteArray &path)
    {
        std::string_view view(path.constData(), static_cast<size_t>(path.size()));
        while (view.size() > 1 && view.back() == '/')
            view.remove_suffix(1);
        return view;
    }

    // Copies one entry. Its source is sourceName in sourceDirectory (or a whole path with
    // AT_FDCWD), likewise its target; m_path holds its source path, whose name starts at
    // nameStart.
    void copyEntry(int sourceDirectory, const char *sourceName, int targetDirectory,
                   const char *targetName, size_t nameStart, const struct stat &status)
    {
        m_nameStart = nameStart;
        switch (status.st_mode & S_IFMT) {
        case S_IFDIR:
            copyDirectory(sourceDirectory, sourceName, targetDirectory, targetName, nameStart);
            break;
        case S_IFREG:
            copyRegularFile(sourceDirectory, sourceName, targetDirectory, targetName, status);
            break;
        case S_IFLNK:
            copySymbolicLink(sourceDirectory, sourceName, targetDirectory, targetName, status);
            break;
        default:
            copySpecialFile(targetDirectory, targetName, status);
            break;
        }
    }

    // Notes an entry that has been copied, as its source was read. Returns its index.
    size_t record(CopyEntryKind kind, const struct stat &status)
    {
        if (m_copied == nullptr)
            return CopiedEntry::noParent;
        CopiedEntry entry;
        entry.name = m_recordName;
        entry.parent = m_recordParent;
        entry.kind = kind;
        entry.device = status.st_dev;
        entry.inode = status.st_ino;
        if (kind == CopyEntryKind::regularFile) {
            entry.size = status.st_size;
            entry.modified = status.st_mtim;
        }
        m_copied->push_back(std::move(entry));
        return m_copied->size() - 1;
    }

    void report(CopyStage stage, CopyEntryKind kind, int64_t size = 0, int64_t copied = 0)
    {
        if (!m_callback)
            return;
        const std::string_view path(m_path);
        const CopyEvent event{.stage = stage,
                              .kind = kind,
                              .sourcePath = path,
                              .name = path.substr(m_nameStart),
                              .size = size,
                              .copiedBytes = copied};
        if (m_callback(event) == CopyReply::stop)
            throw Stopped{};
    }

    void copyDirectory(int sourceDirectory, const char *sourceName, int targetDirectory,
                       const char *targetName, size_t nameStart)
    {
        report(CopyStage::itemStarted, CopyEntryKind::directory);
        // Opening the source first means an unreadable folder leaves nothing behind.
        const int sourceFd =
            openat(sourceDirectory, sourceName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sourceFd < 0)
            failWithErrno();
        const DirectoryStream source(fdopendir(sourceFd));
        if (!source) {
            const int error = errno;
            ::close(sourceFd);
            fail(error);
        }
        // The folder as opened, not as listed, is the one whose metadata is carried over. Its
        // access time is taken before the listing below touches it.
        struct stat status{};
        if (fstat(sourceFd, &status) != 0)
            failWithErrno();
        // Made private until its entries are in: a stopped or failed copy leaves folders only
        // their owner can see into, and the final mode cannot lock out the copy of the entries.
        if (mkdirat(targetDirectory, targetName, 0700) != 0)
            failWithErrno();
        const UniqueFd target(
            openat(targetDirectory, targetName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target)
            failWithErrno();
        // Noted as soon as it exists, so that it comes before its entries.
        const size_t index = record(CopyEntryKind::directory, status);
        report(CopyStage::itemFinished, CopyEntryKind::directory);

        // The whole listing is read before anything is copied, so that the copy never sees its
        // own entries and only two descriptors stay open per level of depth.
        std::vector<Entry> entries;
        for (;;) {
            errno = 0;
            const dirent *entry = readdir(source.get());
            if (entry == nullptr) {
                if (errno != 0)
                    failWithErrno();
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            entries.push_back({std::string(name), entry->d_ino});
        }
        // Inode order reads the entries' metadata and data with far fewer seeks on file systems
        // that lay inodes out in tables.
        std::ranges::sort(entries,
                          [](const Entry &a, const Entry &b) { return a.inode < b.inode; });

        const size_t pathLength = m_path.size();
        for (const Entry &entry : entries) {
            m_path.resize(pathLength);
            m_path += '/';
            m_path += entry.name;
            struct stat entryStatus{};
            if (fstatat(sourceFd, entry.name.c_str(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
                failWithErrno();
            m_recordName = entry.name;
            m_recordParent = index;
            copyEntry(sourceFd, entry.name.c_str(), target.get(), entry.name.c_str(),
                      pathLength + 1, entryStatus);
        }
        m_path.resize(pathLength);
        m_nameStart = nameStart;
        m_recordParent = m_copied != nullptr ? (*m_copied)[index].parent : CopiedEntry::noParent;

        applyMetadata(sourceFd, target.get(), status);
    }

    void copyRegularFile(int sourceDirectory, const char *sourceName, int targetDirectory,
                         const char *targetName, const struct stat &listed)
    {
        report(CopyStage::itemStarted, CopyEntryKind::regularFile, listed.st_size);
        // O_NONBLOCK keeps a FIFO that replaced the file since it was listed from blocking the
        // open; the check below then refuses anything that is not a regular file.
        const UniqueFd source(
            openat(sourceDirectory, sourceName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!source)
            failWithErrno();
        struct stat status{};
        if (fstat(source.get(), &status) != 0)
            failWithErrno();
        if (!S_ISREG(status.st_mode))
            fail(EINVAL);
        const int flags = fcntl(source.get(), F_GETFL);
        if (flags < 0 || fcntl(source.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            failWithErrno();

        UniqueFd target(openat(targetDirectory, targetName,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!target)
            failWithErrno();
        try {
            copyData(source.get(), target.get(), status);
            applyMetadata(source.get(), target.get(), status);
            // A file system may report a failed write-back only when the file is closed.
            if (::close(target.release()) != 0 && errno != EINTR)
                failWithErrno();
        } catch (...) {
            // The file is incomplete: never leave it looking like a copy.
            target.reset();
            unlinkat(targetDirectory, targetName, 0);
            throw;
        }
        // The state before the data was read: a change while it was copied leaves the file out.
        record(CopyEntryKind::regularFile, status);
        report(CopyStage::itemFinished, CopyEntryKind::regularFile);
    }

    void copyData(int source, int target, const struct stat &status)
    {
        const std::pair<dev_t, dev_t> devices{status.st_dev, targetDevice(target)};
        if (status.st_size > 0 && devices != m_noClone) {
            if (ioctl(target, FICLONE, source) == 0) {
                report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, status.st_size);
                return;
            }
            // Any failure falls through to copying; one that says cloning cannot work between
            // these file systems is remembered so that the next files do not try again.
            if (isUnsupported(errno))
                m_noClone = devices;
        }

        // A file that takes fewer blocks than its size has holes: only its data is copied, so a
        // disk image keeps taking the space of its data and not of its size.
        if (status.st_size > 0 && status.st_blocks * 512 < status.st_size &&
            copySparse(source, target, devices))
            return;

        int64_t copied = 0;
        // A file listed as empty may still have contents (some virtual file systems report size
        // 0), which only reading finds.
        if (status.st_size > 0 && devices != m_noCopyRange) {
            for (;;) {
                const ssize_t n = copy_file_range(source, nullptr, target, nullptr,
                                                  static_cast<size_t>(copyChunkBytes), 0);
                if (n > 0) {
                    copied += n;
                    report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, copied);
                    continue;
                }
                if (n == 0 && copied > 0)
                    return;
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && !isUnsupported(errno))
                    failWithErrno();
                if (n < 0 && copied == 0)
                    m_noCopyRange = devices;
                // Reading and writing carries on from the file offsets where this stopped.
                break;
            }
        }
        readAndWrite(source, target, copied);
    }

    // Copies the data regions of a file with holes and leaves the holes unwritten; progress
    // counts the holes as copied, so it still ends at the file's size. False, with nothing
    // written, when the file system cannot tell data from holes.
    bool copySparse(int source, int target, std::pair<dev_t, dev_t> devices)
    {
        off_t offset = 0;
        for (;;) {
            const off_t data = lseek(source, offset, SEEK_DATA);
            if (data < 0) {
                // ENXIO: no data after offset, only a hole up to the end, if anything.
                if (errno == ENXIO)
                    break;
                if (offset == 0 && isUnsupported(errno))
                    return false;
                failWithErrno();
            }
            const off_t hole = lseek(source, data, SEEK_HOLE);
            if (hole < 0)
                failWithErrno();
            copyRegion(source, target, data, hole, devices);
            offset = hole;
        }
        // The file's end as it is now: it may have grown or shrunk while it was copied.
        const off_t end = std::max(lseek(source, 0, SEEK_END), offset);
        if (end < 0 || ftruncate(target, end) != 0)
            failWithErrno();
        report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, end);
        return true;
    }

    // Copies the bytes from start up to end at the same offsets, in the kernel where it can.
    void copyRegion(int source, int target, off_t start, off_t end, std::pair<dev_t, dev_t> devices)
    {
        off_t sourceOffset = start;
        off_t targetOffset = start;
        while (devices != m_noCopyRange && sourceOffset < end) {
            const size_t step =
                static_cast<size_t>(std::min<off_t>(end - sourceOffset, copyChunkBytes));
            const ssize_t n =
                copy_file_range(source, &sourceOffset, target, &targetOffset, step, 0);
            if (n > 0) {
                report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, sourceOffset);
                continue;
            }
            if (n == 0)
                return;
            if (errno == EINTR)
                continue;
            if (!isUnsupported(errno))
                failWithErrno();
            m_noCopyRange = devices;
        }
        if (sourceOffset >= end)
            return;
        char *buffer = copyBuffer();
        while (sourceOffset < end) {
            const size_t step = static_cast<size_t>(
                std::min<off_t>(end - sourceOffset, static_cast<off_t>(bufferBytes)));
            const ssize_t n = ::pread(source, buffer, step, sourceOffset);
            if (n == 0)
                return;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failWithErrno();
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t part =
                    ::pwrite(target, buffer + written, static_cast<size_t>(n - written),
                             sourceOffset + written);
                if (part < 0) {
                    if (errno == EINTR)
                        continue;
                    failWithErrno();
                }
                written += part;
            }
            sourceOffset += n;
            report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, sourceOffset);
        }
    }

    char *copyBuffer()
    {
        if (!m_buffer) {
            // Page-aligned: the kernel copies into and out of an unaligned buffer at about half
            // the speed.
            m_buffer.reset(static_cast<char *>(std::aligned_alloc(pageBytes, bufferBytes)));
            if (!m_buffer)
                fail(ENOMEM);
        }
        return m_buffer.get();
    }

    void readAndWrite(int source, int target, int64_t copied)
    {
        char *buffer = copyBuffer();
        // Lets the kernel read ahead further; a failure only costs speed.
        posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
        for (;;) {
            const ssize_t n = ::read(source, buffer, bufferBytes);
            if (n == 0)
                return;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failWithErrno();
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t step =
                    ::write(target, buffer + written, static_cast<size_t>(n - written));
                if (step < 0) {
                    if (errno == EINTR)
                        continue;
                    failWithErrno();
                }
                written += step;
            }
            copied += n;
            report(CopyStage::dataCopied, CopyEntryKind::regularFile, 0, copied);
        }
    }

    static dev_t targetDevice(int target)
    {
        struct stat status{};
        return fstat(target, &status) == 0 ? status.st_dev : 0;
    }

    void copySymbolicLink(int sourceDirectory, const char *sourceName, int targetDirectory,
                          const char *targetName, const struct stat &status)
    {
        report(CopyStage::itemStarted, CopyEntryKind::symbolicLink);
        // Some file systems report 0 as a link's size; the buffer grows until the whole target
        // fits.
        std::string linkTarget(std::max<size_t>(static_cast<size_t>(status.st_size), 255) + 1,
                               '\0');
        for (;;) {
            const ssize_t n =
                readlinkat(sourceDirectory, sourceName, linkTarget.data(), linkTarget.size());
            if (n < 0)
                failWithErrno();
            if (static_cast<size_t>(n) < linkTarget.size()) {
                linkTarget.resize(static_cast<size_t>(n));
                break;
            }
            linkTarget.resize(linkTarget.size() * 2);
        }
        if (symlinkat(linkTarget.c_str(), targetDirectory, targetName) != 0)
            failWithErrno();
        // Linux keeps no mode and no user attributes on links: owner and times are all there is.
        copyOwner(targetDirectory, targetName, status);
        const std::array<timespec, 2> times = entryTimes(status);
        utimensat(targetDirectory, targetName, times.data(), AT_SYMLINK_NOFOLLOW);
        record(CopyEntryKind::symbolicLink, status);
        report(CopyStage::itemFinished, CopyEntryKind::symbolicLink);
    }

    void copySpecialFile(int targetDirectory, const char *targetName, const struct stat &status)
    {
        report(CopyStage::itemStarted, CopyEntryKind::special);
        // Made private first, like a folder, and given its mode once its owner is set.
        if (mknodat(targetDirectory, targetName, (status.st_mode & S_IFMT) | 0600,
                    status.st_rdev) != 0)
            failWithErrno();
        const bool ownerKept = copyOwner(targetDirectory, targetName, status);
        fchmodat(targetDirectory, targetName, permittedMode(status, ownerKept),
                 AT_SYMLINK_NOFOLLOW);
        const std::array<timespec, 2> times = entryTimes(status);
        utimensat(targetDirectory, targetName, times.data(), AT_SYMLINK_NOFOLLOW);
        record(CopyEntryKind::special, status);
        report(CopyStage::itemFinished, CopyEntryKind::special);
    }

    // Gives the entry the source's owner and group. Only root may give a file away; anyone may
    // pass it to another of their own groups, which is tried when the owner cannot be kept.
    // True when both were kept.
    static bool copyOwner(int directory, const char *name, const struct stat &status)
    {
        if (fchownat(directory, name, status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        static_cast<void>(
            fchownat(directory, name, static_cast<uid_t>(-1), status.st_gid, AT_SYMLINK_NOFOLLOW));
        return false;
    }

    // Set-user-ID and set-group-ID would grant the copier's own identity when the owner could
    // not be carried over, so they are dropped then.
    static mode_t permittedMode(const struct stat &status, bool ownerKept)
    {
        mode_t mode = status.st_mode & 07777;
        if (!ownerKept)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        return mode;
    }

    // Owner, extended attributes, mode and times, in that order: a change of owner clears
    // set-user-ID and file capabilities, user attributes need the write permission that the
    // final mode may take away, and every other change touches the times. Each step is best
    // effort: a file system that keeps no such metadata (FAT, many network shares) still gets
    // the data, in the private mode the entry was made with.
    void applyMetadata(int source, int target, const struct stat &status)
    {
        const bool ownerKept = fchown(target, status.st_uid, status.st_gid) == 0;
        if (!ownerKept)
            static_cast<void>(fchown(target, static_cast<uid_t>(-1), status.st_gid));
        copyExtendedAttributes(source, target);
        fchmod(target, permittedMode(status, ownerKept));
        const std::array<timespec, 2> times = entryTimes(status);
        futimens(target, times.data());
    }

    void copyExtendedAttributes(int source, int target)
    {
        std::vector<char> names = readAttribute(
            [source](char *buffer, size_t size) { return flistxattr(source, buffer, size); });
        for (size_t start = 0; start < names.size();) {
            const char *name = names.data() + start;
            const size_t length = std::char_traits<char>::length(name);
            start += length + 1;
            if (length == 0)
                continue;
            const std::vector<char> value =
                readAttribute([source, name](char *buffer, size_t size) {
                    return fgetxattr(source, name, buffer, size);
                });
            // Attributes the target cannot hold (another namespace's rules, a file system
            // without them) are left behind.
            fsetxattr(target, name, value.data(), value.size(), 0);
        }
    }

    // Reads a list or a value that may grow between asking its size and reading it.
    template <typename Read> static std::vector<char> readAttribute(Read read)
    {
        std::vector<char> buffer(256);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t n = read(buffer.data(), buffer.size());
            if (n >= 0) {
                buffer.resize(static_cast<size_t>(n));
                return buffer;
            }
            if (errno != ERANGE)
                break;
            const ssize_t needed = read(nullptr, 0);
            if (needed < 0)
                break;
            buffer.resize(static_cast<size_t>(needed) + 1);
        }
        return {};
    }

    const CopyCallback &m_callback;
    CopiedEntries *m_copied;
    // The name and parent index under which the entry being copied is noted.
    std::string m_recordName;
    size_t m_recordParent = CopiedEntry::noParent;
    // The current entry's source path and where its name begins.
    std::string m_path;
    size_t m_nameStart = 0;
    std::unique_ptr<char, FreeDeleter> m_buffer;
    // Pairs of source and target devices between which cloning or in-kernel copying was found
    // not to work in this run.
    std::pair<dev_t, dev_t> m_noClone{~dev_t{0}, ~dev_t{0}};
    std::pair<dev_t, dev_t> m_noCopyRange{~dev_t{0}, ~dev_t{0}};
};

} // namespace

CopyResult copyRecursively(const QByteArray &source, const QByteArray &target,
                           const CopyCallback &callback, CopiedEntries *copied)
{
    Copier copier(callback, copied);
    try {
        copier.run(source, target);
    } catch (const Failure &failure) {
        return {CopyResult::Status::failed, failure.error};
    } catch (const Stopped &) {
        return {CopyResult::Status::stopped, ECANCELED};
    }
    return {};
}

} // namespace Bifold
