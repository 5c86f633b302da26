#include "HTMLNavigationPolicy.h"

#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Bifold::HTMLNavigationPolicy {

namespace {

// The schemes a page may follow inside the viewer: content it carries itself or an empty page.
bool isSelfContained(const QString &scheme)
{
    return scheme == "data"_L1 || scheme == "blob"_L1 || scheme == "about"_L1;
}

// The file a file: URL names on this machine, "." and ".." applied; empty for a file URL of
// another host and for a path that is not absolute.
FileURL localFile(const QUrl &url)
{
    const QString host = url.host();
    if (!host.isEmpty() && host.compare("localhost"_L1, Qt::CaseInsensitive) != 0)
        return {};
    const FileURL file = FileURL::fromQUrl(url);
    if (!file.path().startsWith(u'/'))
        return {};
    return file.standardized();
}

bool liesIn(const FileURL &file, const FileURL &folder)
{
    const QString folderPath = folder.canonicalPath();
    const QString path = file.canonicalPath();
    if (folderPath == "/"_L1 || path == folderPath)
        return true;
    return path.startsWith(folderPath) && path.size() > folderPath.size() &&
           path[folderPath.size()] == u'/';
}

} // namespace

Decision decide(const QUrl &url, NavigationType type, UserActivation activation,
                std::span<const FileURL> grantedFolders)
{
    const bool isUserLink =
        type == NavigationType::linkClicked && activation == UserActivation::userInput;
    if (!isUserLink)
        return {allowsRequest(url, grantedFolders) ? Verdict::allow : Verdict::refuse, {}};

    if (url.isEmpty())
        return {Verdict::allow, {}};
    const QString scheme = url.scheme().toLower();
    if (scheme == "file"_L1) {
        const FileURL file = localFile(url);
        if (file.isEmpty())
            return {Verdict::refuse, {}};
        return {Verdict::loadWithFolder, file.deletingLastPathComponent()};
    }
    if (scheme == "http"_L1 || scheme == "https"_L1 || scheme == "mailto"_L1)
        return {Verdict::openOutside, {}};
    // Any other scheme would go to whatever application the desktop registered for it.
    return {isSelfContained(scheme) ? Verdict::allow : Verdict::refuse, {}};
}

bool allowsRequest(const QUrl &url, std::span<const FileURL> grantedFolders)
{
    const QString scheme = url.scheme().toLower();
    if (isSelfContained(scheme))
        return true;
    if (scheme != "file"_L1)
        return false;
    const FileURL file = localFile(url);
    return !file.isEmpty() && std::ranges::any_of(grantedFolders, [&](const FileURL &folder) {
        return liesIn(file, folder);
    });
}

} // namespace Bifold::HTMLNavigationPolicy
