#include "Renaming.h"

#include "Bifold/Listing/ItemIdentity.h"

#include <fcntl.h>
#include <stdio.h> // NOLINT(modernize-deprecated-headers): glibc declares renameat2 here
#include <sys/stat.h>

#include <cerrno>

namespace Bifold::PanelListing {

namespace {

// The errors with which a file system refuses a rename flag it does not support (NFS and some
// FUSE file systems among them).
[[nodiscard]] bool isUnsupportedFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

[[nodiscard]] bool isDirectory(const QByteArray &path)
{
    struct stat status{};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

int renameWithoutReplacing(const FileURL &from, const FileURL &to)
{
    const QByteArray source = from.encodedPath();
    const QByteArray target = to.encodedPath();
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    const int error = errno;
    if (!isUnsupportedFlag(error))
        return error;
    // Where the flag itself is refused, the new name is checked first; only the short moment
    // between the check and the rename is left unguarded.
    struct stat status{};
    if (::lstat(target.constData(), &status) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

ReplacedItem swapIntoPlace(const FileURL &replacement, const FileURL &destination)
{
    const QByteArray source = replacement.encodedPath();
    const QByteArray target = destination.encodedPath();
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0)
        return {0, replacement};
    const int error = errno;
    if (!isUnsupportedFlag(error))
        return {error, {}};

    // A plain rename replaces a non-folder atomically, but it cannot put anything over a folder
    // that holds entries, nor a folder over a file.
    if (!isDirectory(source) && !isDirectory(target)) {
        if (::rename(source.constData(), target.constData()) != 0)
            return {errno, {}};
        return {0, {}};
    }
    const FileURL aside = temporaryURL(destination.deletingLastPathComponent());
    if (const int moved = renameWithoutReplacing(destination, aside); moved != 0)
        return {moved, {}};
    if (const int placed = renameWithoutReplacing(replacement, destination); placed != 0) {
        (void)renameWithoutReplacing(aside, destination);
        return {placed, {}};
    }
    return {0, aside};
}

} // namespace Bifold::PanelListing
