#include "SymlinkResolution.h"

#include <QByteArray>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace Bifold::PanelListing {

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int maximumLinksFollowed = 40;

[[nodiscard]] QList<QByteArray> components(const QByteArray &path)
{
    QList<QByteArray> result;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            result.append(part);
    }
    return result;
}

[[nodiscard]] QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

[[nodiscard]] QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

[[nodiscard]] QByteArray readLink(const QByteArray &path)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length =
            ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0)
            return {};
        if (length < target.size()) {
            target.truncate(length);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

FileURL resolvingSymlinks(const FileURL &url)
{
    const QByteArray path = url.encodedPath();
    if (!path.startsWith('/'))
        return url.standardized();

    // The components still to walk, front first; a link's target is pushed in front of them.
    QList<QByteArray> pending = components(path);
    QByteArray resolved("/");
    int linksFollowed = 0;
    bool resolving = true;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeFirst();
        if (part == "..") {
            // The folder reached so far holds no links, so its parent is its real parent.
            resolved = parentOf(resolved);
            continue;
        }
        const QByteArray candidate = joined(resolved, part);
        if (!resolving) {
            resolved = candidate;
            continue;
        }
        struct stat status{};
        if (::lstat(candidate.constData(), &status) != 0) {
            // A component that cannot be read ends resolving: what follows is kept as written.
            resolving = false;
            resolved = candidate;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = candidate;
            continue;
        }
        const QByteArray target = readLink(candidate);
        if (target.isEmpty() || ++linksFollowed > maximumLinksFollowed) {
            resolving = false;
            resolved = candidate;
            continue;
        }
        if (target.startsWith('/'))
            resolved = "/";
        pending = components(target) + pending;
    }

    if (url.hasDirectoryPath() && resolved != "/")
        resolved.append('/');
    return FileURL::fromEncodedPath(
        std::string_view(resolved.constData(), static_cast<size_t>(resolved.size())));
}

} // namespace Bifold::PanelListing
