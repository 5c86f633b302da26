#include "Bifold/Support/HomeDirectory.h"
#include "Bifold/Support/SmallFile.h"
#include "ItemOperations.h"

#include <QByteArray>
#include <QCoreApplication>

#include <string_view>

namespace Bifold::PanelListing {

namespace {

[[nodiscard]] QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

[[nodiscard]] FileURL urlFromBytes(const QByteArray &path)
{
    return FileURL::fromEncodedPath(
        std::string_view(path.constData(), static_cast<size_t>(path.size())));
}

// The value of one XDG_*_DIR entry, as xdg-user-dirs writes it: "$HOME/Name" or an absolute
// path, in double quotes with backslash escapes. Nothing when the value is neither.
[[nodiscard]] QByteArray userDirectoryValue(const QByteArray &value, const QByteArray &home)
{
    QByteArray text;
    if (value.startsWith('"')) {
        for (qsizetype i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            text.append(value[i]);
        }
    } else {
        text = value.trimmed();
    }
    if (text == "$HOME" || text.startsWith("$HOME/"))
        return withoutTrailingSlashes(home + text.mid(5));
    if (text.startsWith('/'))
        return withoutTrailingSlashes(text);
    return {};
}

// The folder the user's user-dirs.dirs names for a key such as "XDG_DOCUMENTS_DIR". The file is
// read on every call, so a change made while the program runs is seen. As in the shell that
// normally reads it, the last assignment of a key wins.
[[nodiscard]] QByteArray userDirectory(const QByteArray &key, const QByteArray &home)
{
    QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (!configHome.startsWith('/'))
        configHome = home + "/.config";
    // The file is a handful of lines; anything far beyond that is not a user-dirs file.
    const QByteArray contents =
        readSmallFile((configHome + "/user-dirs.dirs").constData(), 65536).value_or(QByteArray());

    QByteArray result;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('#') || !line.startsWith(key) || line.size() <= key.size() ||
            line[key.size()] != '=')
            continue;
        if (QByteArray value = userDirectoryValue(line.mid(key.size() + 1), home); !value.isEmpty())
            result = std::move(value);
    }
    return result;
}

[[nodiscard]] QString title(const char *englishTitle)
{
    return QCoreApplication::translate("PanelListing", englishTitle);
}

// The title is shown to the user and translated; the fallback folder's name on disk stays English.
[[nodiscard]] BuiltInFolder userFolder(const char *id, const char *name, const char *key,
                                       const QByteArray &home)
{
    QByteArray path = userDirectory(QByteArray(key), home);
    if (path.isEmpty())
        path = (home == "/" ? home : home + '/') + name;
    return BuiltInFolder{QString::fromLatin1(id), title(name), urlFromBytes(path)};
}

} // namespace

QList<BuiltInFolder> builtInFolders()
{
    const QByteArray home = homeDirectoryPath();
    return {
        BuiltInFolder{QStringLiteral("home"), title(QT_TRANSLATE_NOOP("PanelListing", "Home")),
                      urlFromBytes(home)},
        userFolder("documents", QT_TRANSLATE_NOOP("PanelListing", "Documents"), "XDG_DOCUMENTS_DIR",
                   home),
        userFolder("downloads", QT_TRANSLATE_NOOP("PanelListing", "Downloads"), "XDG_DOWNLOAD_DIR",
                   home),
        userFolder("desktop", QT_TRANSLATE_NOOP("PanelListing", "Desktop"), "XDG_DESKTOP_DIR",
                   home),
    };
}

} // namespace Bifold::PanelListing
