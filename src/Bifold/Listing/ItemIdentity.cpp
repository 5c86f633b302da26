#include "ItemIdentity.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"

#include <QUuid>

#include <sys/stat.h>

#include <cerrno>

namespace Bifold::PanelListing {

FileURL temporaryURL(const FileURL &directory)
{
    for (;;) {
        const QString name = u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        FileURL candidate = directory.appending(name);
        struct stat status{};
        if (::lstat(candidate.encodedPath().constData(), &status) == 0)
            continue;
        // Only a name that is free says anything about the next one: a folder that is gone,
        // unreadable or too deep for another name fails the same way for every candidate.
        if (errno != ENOENT)
            throw DiskActionError(systemErrorDescription(errno));
        return candidate;
    }
}

bool sameItem(const FileURL &first, const FileURL &second)
{
    struct stat a{};
    struct stat b{};
    if (::lstat(first.encodedPath().constData(), &a) != 0 ||
        ::lstat(second.encodedPath().constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isRealDirectory(const FileURL &url)
{
    struct stat status{};
    if (::lstat(url.encodedPath().constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

bool contains(const QString &folderPath, const QString &path)
{
    if (folderPath == u"/")
        return path != u"/" && path.startsWith(u'/');
    return path == folderPath || (path.startsWith(folderPath) && path.size() > folderPath.size() &&
                                  path[folderPath.size()] == u'/');
}

} // namespace Bifold::PanelListing
