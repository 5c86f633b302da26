/*
 * Asks GIO for the entry's display name, and falls back to the decoded file name when no entry
 * loads or its name is empty.
 */
#include "ApplicationInfo.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <gio/gdesktopappinfo.h>

namespace Bifold {

QString applicationDisplayName(const QByteArray &desktopEntryPath)
{
    if (GDesktopAppInfo *info =
            g_desktop_app_info_new_from_filename(desktopEntryPath.constData())) {
        QString name = QString::fromUtf8(g_app_info_get_display_name(G_APP_INFO(info)));
        // The name's bytes belong to info, so they are copied into the QString before this
        // release.
        g_object_unref(info);
        if (!name.isEmpty())
            return name;
    }
    // With no slash this is -1, so mid(0) keeps the whole path.
    const qsizetype slash = desktopEntryPath.lastIndexOf('/');
    QByteArray fileName = desktopEntryPath.mid(slash + 1);
    if (fileName.endsWith(".desktop"))
        fileName.chop(8);
    return decodeFileName(
        std::string_view(fileName.constData(), static_cast<size_t>(fileName.size())));
}

} // namespace Bifold
