#include "Bifold/Listing/ItemIdentity.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "ItemOperations.h"

#include <array>
#include <utility>

namespace Bifold::PanelListing {

namespace {

using PathPair = std::pair<QString, QString>;

// The old and new path of a rename, once as written and once with links resolved: a stored path
// may have been recorded either way. The renamed item no longer exists under its old name, so
// resolving keeps its last component as written.
[[nodiscard]] std::array<PathPair, 2> renamePathPairs(const FileURL &oldURL, const FileURL &newURL)
{
    return {
        PathPair{oldURL.canonicalPath(), newURL.canonicalPath()},
        PathPair{resolvingSymlinks(oldURL).canonicalPath(),
                 resolvingSymlinks(newURL).canonicalPath()},
    };
}

} // namespace

std::optional<QString> pathAfterRename(const QString &storedPath, const FileURL &oldURL,
                                       const FileURL &newURL)
{
    const std::array<PathPair, 2> pairs = renamePathPairs(oldURL, newURL);
    for (size_t index = 0; index < pairs.size(); ++index) {
        const auto &[oldPath, newPath] = pairs[index];
        if (index > 0 && oldPath == pairs[0].first)
            continue;
        if (storedPath == oldPath)
            return newPath;
        // A rename of "/" itself rewrites only the exact path "/".
        if (oldPath != u"/" && contains(oldPath, storedPath))
            return newPath + storedPath.mid(oldPath.size());
    }
    return std::nullopt;
}

bool isInsideVolume(const FileURL &url, const QString &volumePath)
{
    const QString path = url.canonicalPath();
    // "/" itself lies on the root volume, though the root folder does not contain itself.
    return path == volumePath || contains(volumePath, path);
}

QList<FileURL> dropSources(const QList<FileURL> &sources, const FileURL &destination)
{
    return dropSources(sources, destination, [](const FileURL &folder) {
        return resolvingSymlinks(folder).canonicalPath();
    });
}

QList<FileURL> dropSources(const QList<FileURL> &sources, const FileURL &destination,
                           const std::function<QString(const FileURL &folder)> &resolvedPath)
{
    QList<FileURL> result;
    if (sources.isEmpty())
        return result;
    const QString destinationPath = destination.canonicalPath();
    const std::array<QString, 2> destinationPaths = {destinationPath, resolvedPath(destination)};

    for (const FileURL &source : sources) {
        const QString sourcePath = source.canonicalPath();
        // A folder never goes into itself or into one of its own subfolders. The root onto
        // itself is left to the next test, which refuses it as well.
        if (contains(sourcePath, destinationPath))
            continue;
        // An item already directly in the destination has nowhere to go. The parent is compared
        // as written and with its links resolved, against both forms of the destination. It is
        // the parent of the standardized source: the last component of "/a/b/.." is no name,
        // and that item lies in "/", not in "/a/b".
        const FileURL parent = source.standardized().deletingLastPathComponent();
        const std::array<QString, 2> parentPaths = {parent.canonicalPath(), resolvedPath(parent)};
        bool alreadyThere = false;
        for (const QString &parentPath : parentPaths)
            alreadyThere = alreadyThere || parentPath == destinationPaths[0] ||
                           parentPath == destinationPaths[1];
        if (!alreadyThere)
            result.append(source);
    }
    return result;
}

std::optional<PanelDragKind> dragKind(bool option, bool allowsCopy, bool allowsMove)
{
    if (option && allowsCopy)
        return PanelDragKind::copy;
    if (allowsMove)
        return PanelDragKind::move;
    if (allowsCopy)
        return PanelDragKind::copy;
    return std::nullopt;
}

} // namespace Bifold::PanelListing
