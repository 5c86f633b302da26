#include "ApplicationLaunch.h"

#include <QList>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace Bifold {

namespace {

template <typename T> struct GObjectDeleter
{
    void operator()(T *object) const { g_object_unref(object); }
};
template <typename T> using GObjectPointer = std::unique_ptr<T, GObjectDeleter<T>>;

// The path with every link and "." or ".." resolved; none when it does not exist.
std::optional<QByteArray> resolvedPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// The desktop's application folders, resolved; those that do not exist hold nothing.
QList<QByteArray> applicationFolders()
{
    QList<QByteArray> folders;
    const auto add = [&](const char *dataFolder) {
        if (const auto resolved = resolvedPath(QByteArray(dataFolder) + "/applications"))
            folders.append(*resolved);
    };
    add(g_get_user_data_dir());
    for (const gchar *const *folder = g_get_system_data_dirs(); *folder != nullptr; ++folder)
        add(*folder);
    return folders;
}

bool liesInside(const QByteArray &path, const QByteArray &folder)
{
    if (folder == "/")
        return true;
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/';
}

// The application of a trusted entry, loaded from the very path that was checked.
GObjectPointer<GDesktopAppInfo> trustedApplication(const QByteArray &desktopEntryPath)
{
    const std::optional<QByteArray> path = resolvedPath(desktopEntryPath);
    if (!path)
        return nullptr;
    bool inApplicationFolder = false;
    for (const QByteArray &folder : applicationFolders())
        inApplicationFolder = inApplicationFolder || liesInside(*path, folder);
    if (!inApplicationFolder && ::access(path->constData(), X_OK) != 0)
        return nullptr;
    // GIO loads only entries of type Application whose group and command can be read (and
    // whose TryExec program exists); a link, a folder entry or a broken file gives nothing.
    return GObjectPointer<GDesktopAppInfo>(g_desktop_app_info_new_from_filename(path->constData()));
}

} // namespace

bool launchDefaultApplication(const QByteArray &uri)
{
    const GObjectPointer<GAppLaunchContext> context(g_app_launch_context_new());
    GError *error = nullptr;
    const bool launched =
        g_app_info_launch_default_for_uri(uri.constData(), context.get(), &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    return launched;
}

bool launchDesktopEntry(const QByteArray &desktopEntryPath, const QByteArray &uri)
{
    const GObjectPointer<GDesktopAppInfo> application = trustedApplication(desktopEntryPath);
    if (!application)
        return false;
    const GObjectPointer<GAppLaunchContext> context(g_app_launch_context_new());
    GList uris = {const_cast<char *>(uri.constData()), nullptr, nullptr};
    GError *error = nullptr;
    const bool launched = g_app_info_launch_uris(G_APP_INFO(application.get()), &uris,
                                                 context.get(), &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    return launched;
}

} // namespace Bifold
