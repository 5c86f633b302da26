/*
 * Finds the desktop applications that can open a file and puts them in menu order, by way of GIO.
 * list() turns the file into a content type, asks GIO for the default and for the full set of
 * applications of that type, and reduces each to a Candidate made of copied values, so that no
 * GLib object has to outlive the call. ordered() works on those values alone: it drops duplicates
 * by key, marks the default and sorts. Icons travel as theme names or a file path, and icon()
 * turns them into a QIcon only when asked.
 */
#include "OpenWithApplications.h"

#include <QCollator>
#include <QLocale>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <numeric>

namespace Bifold {

namespace {

// Gives back one reference, so a GObjectPointer must be handed a reference of its own, never a
// borrowed pointer. unique_ptr does not call it for null.
struct GObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPointer = std::unique_ptr<T, GObjectRelease>;

struct GFreeRelease
{
    void operator()(gpointer memory) const { g_free(memory); }
};

[[nodiscard]] QString resolvedPath(const char *path)
{
    // With a null buffer realpath allocates its result with malloc, hence std::free and not
    // g_free. It fails for a path that does not resolve, such as a dangling link; the path as
    // given then makes the key.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    const char *chosen = resolved ? resolved.get() : path;
    return FileURL::fromEncodedPath(chosen).canonicalPath();
}

// Both the URL and the key come from the desktop file's path, so an application without one gives
// nothing. The caller keeps its reference to info; all that is needed is copied out.
[[nodiscard]] std::optional<OpenWithApplications::Candidate> candidate(GAppInfo *info)
{
    if (!G_IS_DESKTOP_APP_INFO(info))
        return std::nullopt;
    const char *file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (file == nullptr)
        return std::nullopt;
    OpenWithApplication application;
    application.url = FileURL::fromEncodedPath(file);
    application.name = QString::fromUtf8(g_app_info_get_display_name(info));
    if (GIcon *icon = g_app_info_get_icon(info)) {
        if (G_IS_THEMED_ICON(icon)) {
            for (const gchar *const *name = g_themed_icon_get_names(G_THEMED_ICON(icon));
                 name != nullptr && *name != nullptr; ++name)
                application.iconNames.append(QString::fromUtf8(*name));
        } else if (G_IS_FILE_ICON(icon)) {
            // The path is a fresh allocation and must be freed here; it is null for an icon file
            // without a local path, which leaves iconFile empty.
            const std::unique_ptr<char, GFreeRelease> path(
                g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
            if (path)
                application.iconFile = QString::fromLocal8Bit(path.get());
        }
    }
    return OpenWithApplications::Candidate{.application = std::move(application),
                                           .key = resolvedPath(file)};
}

[[nodiscard]] std::unique_ptr<char, GFreeRelease> contentType(const FileURL &file)
{
    const QByteArray path = file.encodedPath();
    const GObjectPointer<GFile> handle(g_file_new_for_path(path.constData()));
    const GObjectPointer<GFileInfo> info(
        g_file_query_info(handle.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) {
        // The type string belongs to info, which is released on return, so the caller gets a copy.
        if (const char *type = g_file_info_get_content_type(info.get()))
            return std::unique_ptr<char, GFreeRelease>(g_strdup(type));
    }
    // A file that cannot be read is typed by its name.
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return std::unique_ptr<char, GFreeRelease>(
        g_content_type_guess(name.constData(), nullptr, 0, nullptr));
}

} // namespace

QIcon OpenWithApplication::icon() const
{
    for (const QString &name : iconNames) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    if (!iconFile.isEmpty())
        return QIcon(iconFile);
    return {};
}

namespace OpenWithApplications {

QList<OpenWithApplication> ordered(const std::optional<Candidate> &defaultApplication,
                                   const QList<Candidate> &listed)
{
    QList<Candidate> kept;
    QStringList seen;
    // The first entry of a key wins and keeps its place. Listed keys A, B, A with a default of key
    // C give A, B, C; with a default of key B they give A, B, as the default is there already.
    for (const Candidate &each : listed) {
        if (seen.contains(each.key))
            continue;
        seen.append(each.key);
        kept.append(each);
    }
    if (defaultApplication && !seen.contains(defaultApplication->key))
        kept.append(*defaultApplication);

    QList<OpenWithApplication> applications;
    applications.reserve(kept.size());
    for (Candidate &each : kept) {
        each.application.isDefault = defaultApplication && each.key == defaultApplication->key;
        applications.append(std::move(each.application));
    }
    // The C locale has no collation of its own (Qt compares its strings plainly, ignoring the
    // numeric mode): English stands in for it.
    const QLocale locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable: equal names keep the system's order, by their places as the tie-breaker.
    QList<qsizetype> order(applications.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Sorts positions, not applications. std::ranges::sort is not stable by itself, but comparing
    // the positions last leaves no two entries equal. With the numeric mode "Tool 2" comes before
    // "Tool 10".
    std::ranges::sort(order, [&](qsizetype left, qsizetype right) {
        const OpenWithApplication &a = applications.at(left);
        const OpenWithApplication &b = applications.at(right);
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        if (const int compared = collator.compare(a.name, b.name); compared != 0)
            return compared < 0;
        return left < right;
    });
    QList<OpenWithApplication> sorted;
    sorted.reserve(order.size());
    for (const qsizetype index : order)
        sorted.append(applications.at(index));
    return sorted;
}

QList<OpenWithApplication> list(const FileURL &file)
{
    const std::unique_ptr<char, GFreeRelease> type = contentType(file);
    if (!type)
        return {};
    std::optional<Candidate> defaultApplication;
    if (const GObjectPointer<GAppInfo> info(g_app_info_get_default_for_type(type.get(), FALSE));
        info)
        defaultApplication = candidate(info.get());

    QList<Candidate> listed;
    // The list and a reference to each entry belong to this function. They are released together
    // after the loop, by which time the candidates hold copies.
    GList *all = g_app_info_get_all_for_type(type.get());
    for (GList *link = all; link != nullptr; link = link->next) {
        auto *info = static_cast<GAppInfo *>(link->data);
        std::optional<Candidate> each = candidate(info);
        if (!each)
            continue;
        // What the desktop hides stays hidden, except the application it opens the file with.
        const bool isDefault = defaultApplication && each->key == defaultApplication->key;
        if (g_app_info_should_show(info) != FALSE || isDefault)
            listed.append(std::move(*each));
    }
    g_list_free_full(all, g_object_unref);
    return ordered(defaultApplication, listed);
}

} // namespace OpenWithApplications

} // namespace Bifold
