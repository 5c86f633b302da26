#include "ItemRemoval.h"

#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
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

} // namespace

int removeItem(const FileURL &url)
{
    QByteArray path = url.encodedPath();
    // A trailing "/" would make the system follow a final symbolic link.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return removeEntry(AT_FDCWD, path.constData());
}

} // namespace Bifold::PanelListing
