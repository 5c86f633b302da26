#include "Bifold/Listing/Renaming.h"
#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SmallFile.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"
#include "ItemOperations.h"

#include <QCoreApplication>
#include <QUuid>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace Bifold::PanelListing {

namespace {

struct GObjectRelease
{
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

struct GErrorRelease
{
    void operator()(GError *error) const noexcept { g_error_free(error); }
};

struct GFree
{
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};

constexpr std::string_view infoSuffix = ".trashinfo";

// Whether the trash can keep the name as it stands: its info file is the name followed by
// ".trashinfo", which must fit in one name of the file system.
[[nodiscard]] bool fitsTheTrash(const QByteArray &name)
{
    return static_cast<size_t>(name.size()) + infoSuffix.size() <= NAME_MAX;
}

// A shorter name for the entry in the trash that still shows where it came from: the start of
// the name, cut at a character boundary, and a unique tail.
[[nodiscard]] QByteArray shortenedName(const QByteArray &name)
{
    constexpr qsizetype kept = 160;
    qsizetype cut = std::min(kept, name.size());
    // A continuation byte of UTF-8 is never the first of a character.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut) + '~' +
           QUuid::createUuid().toByteArray(QUuid::WithoutBraces).left(8).toUpper();
}

// The trash folders that may have taken an item at path: the home trash and the two folders of
// the item's volume.
[[nodiscard]] std::vector<QByteArray> trashFolders(const FileURL &item)
{
    std::vector<QByteArray> folders{QByteArray(g_get_user_data_dir()) + "/Trash"};
    if (const std::optional<QString> volume = volumePath(item)) {
        QByteArray top = encodeFileName(*volume);
        if (!top.endsWith('/'))
            top += '/';
        const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
        folders.push_back(top + ".Trash/" + uid);
        folders.push_back(top + ".Trash-" + uid);
    }
    return folders;
}

// Gives the info file of an entry that was trashed under a shortened name the original name in
// its Path= line, in the form it already has there (absolute, or relative to the volume). The
// file is replaced in one step, so a tool that lists the trash reads one or the other.
void restoreOriginalName(const QByteArray &infoPath, const QByteArray &shortName,
                         const QByteArray &originalName)
{
    const std::optional<QByteArray> info = readSmallFile(infoPath.constData());
    if (!info)
        return;
    const std::unique_ptr<char, GFree> escapedShort(
        g_uri_escape_string(shortName.constData(), nullptr, FALSE));
    const std::unique_ptr<char, GFree> escapedOriginal(
        g_uri_escape_string(originalName.constData(), nullptr, FALSE));
    const QByteArray before = QByteArray(escapedShort.get()) + '\n';
    const qsizetype pathLine = info->indexOf("\nPath=");
    const qsizetype at = pathLine < 0 ? -1 : info->indexOf(before, pathLine);
    if (at < 0 || (*info)[at - 1] != '/')
        return;
    QByteArray rewritten = *info;
    rewritten.replace(at, before.size() - 1, escapedOriginal.get());

    const QByteArray temporary = infoPath + ".tmp";
    const UniqueFd file(
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        return;
    const bool written = ::write(file.get(), rewritten.constData(),
                                 static_cast<size_t>(rewritten.size())) == rewritten.size() &&
                         ::fsync(file.get()) == 0;
    if (!written || std::rename(temporary.constData(), infoPath.constData()) != 0)
        ::unlink(temporary.constData());
}

// Asks GIO to trash the item. Throws its refusal.
void trashWithGio(const FileURL &item)
{
    const std::unique_ptr<GFile, GObjectRelease> file(
        g_file_new_for_path(item.encodedPath().constData()));
    GError *rawError = nullptr;
    if (g_file_trash(file.get(), nullptr, &rawError) != FALSE)
        return;
    Q_ASSERT_X(rawError != nullptr, "trash", "g_file_trash failed without an error");
    const std::unique_ptr<GError, GErrorRelease> error(rawError);
    throw DiskActionError(QString::fromUtf8(error->message));
}

// An item whose name leaves no room for its info file goes to the trash under a shortened
// unique name, which the trash specification leaves to the implementation; its info file keeps
// the whole original path, so the item is listed and restored under its own name. The item is
// given the short name in its own folder first, so that GIO picks the trash and writes the entry
// as for any other item; if GIO refuses, the item gets its name back.
void trashUnderShortenedName(const FileURL &item, const QByteArray &name)
{
    const QByteArray shortName = shortenedName(name);
    const FileURL parent = item.deletingLastPathComponent();
    const FileURL renamed = parent.appending(decodeFileName(
        std::string_view(shortName.constData(), static_cast<size_t>(shortName.size()))));
    if (const int error = renameWithoutReplacing(item, renamed); error != 0)
        throw DiskActionError(systemErrorDescription(error));
    try {
        trashWithGio(renamed);
    } catch (...) {
        if (const int error = renameWithoutReplacing(renamed, item); error != 0) {
            throw DiskActionError(
                QCoreApplication::translate(
                    "PanelListing",
                    "%1 could not be moved to the Trash and was left as %2 in its folder. %3")
                    .arg(item.lastPathComponent(), renamed.lastPathComponent(),
                         systemErrorDescription(error)));
        }
        throw;
    }
    for (const QByteArray &folder : trashFolders(item)) {
        const QByteArray infoPath = folder + "/info/" + shortName + infoSuffix.data();
        struct stat status{};
        if (::lstat(infoPath.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            restoreOriginalName(infoPath, shortName, name);
            return;
        }
    }
}

} // namespace

// GIO follows the freedesktop.org Trash specification: an item on the home's file system goes to
// the home trash, one on another volume to that volume's own trash folder, each with a
// .trashinfo that other desktop tools read to list and restore it. Where no trash can take the
// item GIO refuses, and that refusal is what the user sees: the item is never deleted instead.
void trash(const FileURL &item, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const QByteArray name = encodeFileName(item.lastPathComponent());
    if (!name.isEmpty() && !fitsTheTrash(name))
        trashUnderShortenedName(item, name);
    else
        trashWithGio(item);
}

} // namespace Bifold::PanelListing
