#include "ItemOperations.h"

#include "Bifold/Listing/ItemIdentity.h"
#include "Bifold/Listing/Renaming.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace Bifold::PanelListing {

namespace {

[[nodiscard]] DiskActionError itemExists(const QString &name)
{
    return DiskActionError(
        QCoreApplication::translate("PanelListing", "An item named %1 already exists.").arg(name));
}

// Every name the user types passes through here. The trimmed name is the one used from then on,
// in the new item's name and in messages.
[[nodiscard]] QString normalizedFileName(const QString &typed)
{
    QString name = typed.trimmed();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(QChar(u'\0')))
        throw DiskActionError(QCoreApplication::translate("PanelListing", "Enter a valid name."));
    return name;
}

[[nodiscard]] DiskActionError renameError(int error, const QString &name)
{
    if (error == EEXIST)
        return itemExists(name);
    return DiskActionError(systemErrorDescription(error));
}

} // namespace

void rename(const FileURL &item, const QString &newName, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const QString name = normalizedFileName(newName);
    if (name == item.lastPathComponent())
        return;
    const FileURL target = item.deletingLastPathComponent().appending(name);

    const int error = renameWithoutReplacing(item, target);
    if (error == 0)
        return;
    if (error != EEXIST || !sameItem(item, target))
        throw renameError(error, name);

    // The new name already leads to the item itself: a change of letter case on a file system
    // that ignores case, or another hard link of the same file. Going through a hidden name
    // gives the item the new name where the file system allows it, and otherwise puts it back.
    const FileURL temporary = temporaryURL(item.deletingLastPathComponent());
    if (const int first = renameWithoutReplacing(item, temporary); first != 0)
        throw renameError(first, name);
    if (const int second = renameWithoutReplacing(temporary, target); second != 0) {
        (void)renameWithoutReplacing(temporary, item);
        throw renameError(second, name);
    }
}

void createDirectory(const QString &name, const FileURL &parent, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const QString normalized = normalizedFileName(name);
    const FileURL url = parent.appending(normalized);
    // mkdir never follows a link, so a dangling link at the name counts as an existing item.
    if (::mkdir(url.encodedPath().constData(), 0777) == 0)
        return;
    const int error = errno;
    if (error == EEXIST)
        throw itemExists(normalized);
    throw DiskActionError(systemErrorDescription(error));
}

void createFile(const QString &name, const FileURL &parent, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const QString normalized = normalizedFileName(name);
    const FileURL url = parent.appending(normalized);
    // O_EXCL with O_NOFOLLOW creates a new file or nothing: never writes through a dangling
    // link to wherever it points, and never truncates a file that appeared in the meantime.
    const UniqueFd file(::open(url.encodedPath().constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file)
        return;
    if (errno == EEXIST)
        throw itemExists(normalized);
    throw DiskActionError(
        QCoreApplication::translate("PanelListing", "The file could not be created."));
}

ListingSnapshot previewSnapshot()
{
    ListingSnapshot snapshot;
    snapshot.entries = {
        DirectoryItem{QStringLiteral("Documents"), true, false, std::nullopt, std::nullopt},
        DirectoryItem{QStringLiteral("Notes.txt"), false, false, 128, std::nullopt},
    };
    snapshot.volumes = {VolumeItem{QStringLiteral("/"), FileURL::fromPath(QStringLiteral("/")),
                                   QStringLiteral("Macintosh HD"), 500'000'000'000, false}};
    snapshot.currentVolumePath = QStringLiteral("/");
    return snapshot;
}

} // namespace Bifold::PanelListing
