#include "ItemRemoval.h"

#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace Bifold::PanelListing {

namespace {

// Removes one entry of the folder open as parent. Folders are opened relative to their parent
// without following links, so a link swapped in meanwhile can never lead the removal elsewhere.
int removeEntry(int parent, const char *name)
{
    if (::unlinkat(parent, name, 0) == 0)
        return 0;
    if (errno != EISDIR)
        return errno;

    int firstError = 0;
    {
        UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder)
            return errno;
        // The names are read in full before any is removed: removing entries while the folder
        // is being read may make the reading skip some.
        std::vector<std::string> names;
        {
            const int readFd = ::dup(folder.get());
            DIR *stream = readFd < 0 ? nullptr : ::fdopendir(readFd);
            if (stream == nullptr) {
                const int error = errno;
                if (readFd >= 0)
                    ::close(readFd);
                return error;
            }
            errno = 0;
            while (const dirent *entry = ::readdir(stream)) {
                const std::string_view entryName(entry->d_name);
                if (entryName != "." && entryName != "..")
                    names.emplace_back(entryName);
            }
            if (errno != 0)
                firstError = errno;
            ::closedir(stream);
        }
        for (const std::string &entryName : names) {
            const int error = removeEntry(folder.get(), entryName.c_str());
            if (firstError == 0 && error != 0 && error != ENOENT)
                firstError = error;
        }
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && firstError == 0)
        firstError = errno;
    return firstError;
}

[[nodiscard]] bool hasKind(const struct stat &status, CopyEntryKind kind)
{
    switch (kind) {
    case CopyEntryKind::directory:
        return S_ISDIR(status.st_mode);
    case CopyEntryKind::regularFile:
        return S_ISREG(status.st_mode);
    case CopyEntryKind::symbolicLink:
        return S_ISLNK(status.st_mode);
    case CopyEntryKind::special:
        return !S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode);
    }
    return false;
}

[[nodiscard]] bool isAsCopied(const struct stat &status, const CopiedEntry &entry)
{
    if (status.st_dev != entry.device || status.st_ino != entry.inode ||
        !hasKind(status, entry.kind))
        return false;
    if (entry.kind != CopyEntryKind::regularFile)
        return true;
    return status.st_size == entry.size && status.st_mtim.tv_sec == entry.modified.tv_sec &&
           status.st_mtim.tv_nsec == entry.modified.tv_nsec;
}

class CopiedEntriesRemover
{
public:
    explicit CopiedEntriesRemover(const CopiedEntries &entries)
        : m_entries(entries)
        , m_children(entries.size())
    {
        for (size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].parent != CopiedEntry::noParent)
                m_children[entries[index].parent].push_back(index);
        }
    }

    CopiedRemoval run()
    {
        for (size_t index = 0; index < m_entries.size(); ++index) {
            if (m_entries[index].parent == CopiedEntry::noParent)
                remove(AT_FDCWD, index);
        }
        return m_result;
    }

private:
    void fail(int error)
    {
        if (m_result.error == 0 && error != ENOENT)
            m_result.error = error != 0 ? error : EIO;
    }

    // Removes the entry and what it holds, unless it is no longer the entry that was copied.
    // An entry that is already gone needs nothing.
    void remove(int parent, size_t index)
    {
        const CopiedEntry &entry = m_entries[index];
        const char *name = entry.name.c_str();
        struct stat status{};
        if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(errno);
            return;
        }
        if (!isAsCopied(status, entry)) {
            m_result.keptChanged = true;
            return;
        }
        if (entry.kind != CopyEntryKind::directory) {
            if (::unlinkat(parent, name, 0) != 0)
                fail(errno);
            return;
        }

        const int errorBefore = m_result.error;
        {
            const UniqueFd folder(
                ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder) {
                fail(errno);
                return;
            }
            // The folder opened must still be the one looked at, or its entries are another's.
            if (::fstat(folder.get(), &status) != 0) {
                fail(errno);
                return;
            }
            if (!isAsCopied(status, entry)) {
                m_result.keptChanged = true;
                return;
            }
            for (const size_t child : m_children[index])
                remove(folder.get(), child);
        }
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0)
            return;
        // A folder that still holds entries after all of its copied ones went holds new ones,
        // unless removing one of them failed.
        if ((errno == ENOTEMPTY || errno == EEXIST) && m_result.error == errorBefore)
            m_result.keptChanged = true;
        else
            fail(errno);
    }

    const CopiedEntries &m_entries;
    std::vector<std::vector<size_t>> m_children;
    CopiedRemoval m_result;
};

} // namespace

CopiedRemoval removeCopiedEntries(const CopiedEntries &entries)
{
    return CopiedEntriesRemover(entries).run();
}

int removeItem(const FileURL &url)
{
    QByteArray path = url.encodedPath();
    // A trailing "/" would make the system follow a final symbolic link.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return removeEntry(AT_FDCWD, path.constData());
}

} // namespace Bifold::PanelListing
