#include "CopyEngine.h"

#include "Bifold/Listing/ItemIdentity.h"
#include "Bifold/Listing/Renaming.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Transfer/CopyRoutine.h"
#include "Bifold/Transfer/ItemRemoval.h"
#include "Bifold/Transfer/TransferSession.h"

#include <QCoreApplication>
#include <QStringList>

#include <sys/stat.h>

#include <cerrno>

namespace Bifold::PanelListing {

namespace {

[[nodiscard]] DiskActionError itemExists(const QString &name)
{
    return DiskActionError(
        QCoreApplication::translate("PanelListing", "An item named %1 already exists.").arg(name));
}

[[nodiscard]] DiskActionError renameError(int error, const QString &name)
{
    if (error == EEXIST)
        return itemExists(name);
    return DiskActionError(systemErrorDescription(error));
}

// The path of the item itself with the links above it resolved. A final link is kept: it is
// the item, not what it points to.
[[nodiscard]] QString physicalPath(const FileURL &url)
{
    return resolvingSymlinks(url.deletingLastPathComponent())
        .appending(url.lastPathComponent())
        .canonicalPath();
}

// Whether replacing container would take item with it: item is container or lies inside it,
// by the paths as written or with the links above them resolved.
[[nodiscard]] bool holds(const FileURL &container, const FileURL &item)
{
    return contains(container.canonicalPath(), item.canonicalPath()) ||
           contains(physicalPath(container), physicalPath(item));
}

// Whether source, with links followed, is the very object at destination (which is not
// followed): replacing that item with a link to it would leave a link to nothing.
[[nodiscard]] bool leadsTo(const FileURL &source, const FileURL &destination)
{
    struct stat target{};
    struct stat item{};
    return ::stat(source.encodedPath().constData(), &target) == 0 &&
           ::lstat(destination.encodedPath().constData(), &item) == 0 &&
           target.st_dev == item.st_dev && target.st_ino == item.st_ino;
}

enum class Action { copy, move };

struct Request
{
    QString name;
    FileURL destination;
    // Something is at the destination and replacing it was asked.
    bool replaces = false;
};

// The checks that come before any change, in this order: cancellation, a folder into itself,
// the source's own place, and an existing item at the destination.
[[nodiscard]] Request checkRequest(const FileURL &source, const FileURL &destinationDirectory,
                                   TransferSession &session, ExistingItems existing,
                                   const std::stop_token &stop, Action action)
{
    throwIfCancelled(stop);
    if (session.isCancelled())
        throw TransferCancelled();

    Request request;
    request.name = source.lastPathComponent();
    request.destination = destinationDirectory.appending(request.name);

    // The paths with links resolved catch a destination reached through a link into the
    // source, which would otherwise copy the folder into itself without end.
    if (isRealDirectory(source) &&
        (contains(source.canonicalPath(), destinationDirectory.canonicalPath()) ||
         contains(resolvingSymlinks(source).canonicalPath(),
                  resolvingSymlinks(destinationDirectory).canonicalPath()))) {
        throw DiskActionError(action == Action::copy
                                  ? QCoreApplication::translate(
                                        "PanelListing", "A folder cannot be copied into itself.")
                                  : QCoreApplication::translate(
                                        "PanelListing", "A folder cannot be moved into itself."));
    }
    if (source.canonicalPath() == request.destination.canonicalPath())
        throw itemExists(request.name);

    // A final link is followed here, so a dangling link counts as no item; the copy or rename,
    // which never replaces, then refuses it.
    struct stat status{};
    if (::stat(request.destination.encodedPath().constData(), &status) == 0) {
        // The destination is the source under another path, holds it (as /d/x holds /d/x/x
        // moved into /d), or is what the source links to: replacing it would destroy the very
        // item being copied.
        if (sameItem(source, request.destination) || holds(request.destination, source) ||
            leadsTo(source, request.destination))
            throw itemExists(request.name);
        if (existing == ExistingItems::keep)
            throw ItemConflict(request.name);
        request.replaces = true;
    }
    return request;
}

// One run of the copy routine from source to target, with progress into the session. Either
// cancellation stops it at the next report. When copied is given, it receives every source entry
// as it was copied.
void copyItem(const FileURL &source, const FileURL &target, TransferSession &session,
              const std::stop_token &stop, CopiedEntries *copied = nullptr)
{
    if (session.isCancelled())
        throw TransferCancelled();

    const auto stopping = [&] { return session.isCancelled() || stop.stop_requested(); };
    const CopyResult result = copyRecursively(
        source.encodedPath(), target.encodedPath(),
        [&](const CopyEvent &event) {
            if (stopping())
                return CopyReply::stop;
            switch (event.stage) {
            case CopyStage::itemStarted: {
                QString name = decodeFileName(event.name);
                if (name.isEmpty())
                    name = decodeFileName(event.sourcePath);
                // The routine gives a regular file's size from the same lstat it copies by, and
                // 0 for folders, links and special files.
                session.beginItem(name, event.size);
                break;
            }
            case CopyStage::dataCopied:
                session.updateItem(event.copiedBytes);
                break;
            case CopyStage::itemFinished:
                session.finishItem();
                break;
            }
            return stopping() ? CopyReply::stop : CopyReply::proceed;
        },
        copied);

    if (result.status == CopyResult::Status::completed)
        return;
    if (session.isCancelled())
        throw TransferCancelled();
    // A stop that the session did not ask for came from the task; the system's "Operation
    // canceled" must never reach the user as a failure.
    if (result.status == CopyResult::Status::stopped || stop.stop_requested())
        throw OperationCancelled();
    switch (result.error) {
    case 0:
        throw DiskActionError(
            QCoreApplication::translate("PanelListing", "The file could not be copied."));
    case EEXIST:
        throw itemExists(source.lastPathComponent());
    default:
        throw DiskActionError(systemErrorDescription(result.error));
    }
}

// Deletes the source entries of a move whose copy is complete at the destination. Only what was
// copied goes: an entry that appeared or changed while the copy ran (an editor's autosave, a
// download finishing) would otherwise be lost from both places.
void removeSource(const CopiedEntries &copied, const QString &name)
{
    const CopiedRemoval removal = removeCopiedEntries(copied);
    if (removal.error == 0 && !removal.keptChanged)
        return;
    QStringList reasons;
    if (removal.error != 0)
        reasons.append(systemErrorDescription(removal.error));
    if (removal.keptChanged) {
        reasons.append(QCoreApplication::translate(
            "PanelListing", "Items added or changed during the move were kept."));
    }
    throw DiskActionError(
        QCoreApplication::translate("PanelListing",
                                    "Copied %1, but the original could not be removed. %2")
            .arg(name, reasons.join(u' ')));
}

// Deletes the item that a replace swapped out of the destination. Its failure is reported
// rather than leaving a hidden item behind unnoticed.
void removeReplacedItem(const FileURL &replaced, const QString &name)
{
    if (replaced.isEmpty())
        return;
    const int error = removeItem(replaced);
    if (error == 0 || error == ENOENT)
        return;
    throw DiskActionError(
        QCoreApplication::translate(
            "PanelListing",
            "Replaced %1, but the item it replaced could not be removed and was left as %2. %3")
            .arg(name, replaced.lastPathComponent(), systemErrorDescription(error)));
}

// Copies the source beside the destination under a hidden name and swaps it in only once the
// copy is complete, so a failed or cancelled copy leaves the old item as it was.
void copyReplacing(const FileURL &source, const Request &request, TransferSession &session,
                   const std::stop_token &stop, CopiedEntries *copied)
{
    const FileURL temporary = temporaryURL(request.destination.deletingLastPathComponent());
    try {
        copyItem(source, temporary, session, stop, copied);
    } catch (...) {
        (void)removeItem(temporary);
        throw;
    }
    const ReplacedItem replaced = swapIntoPlace(temporary, request.destination);
    if (replaced.error != 0) {
        (void)removeItem(temporary);
        throw DiskActionError(systemErrorDescription(replaced.error));
    }
    removeReplacedItem(replaced.location, request.name);
}

// Copies the source to the request's destination, over the existing item when replacing.
void copyToDestination(const FileURL &source, const Request &request, TransferSession &session,
                       const std::stop_token &stop, CopiedEntries *copied = nullptr)
{
    if (request.replaces)
        copyReplacing(source, request, session, stop, copied);
    else
        copyItem(source, request.destination, session, stop, copied);
}

enum class Renamed { done, acrossFileSystems };

// A move within one file system: a rename that never replaces anything.
[[nodiscard]] Renamed renameInto(const FileURL &source, const Request &request)
{
    const int error = renameWithoutReplacing(source, request.destination);
    if (error == 0)
        return Renamed::done;
    if (error == EXDEV)
        return Renamed::acrossFileSystems;
    throw renameError(error, request.name);
}

// A move within one file system over an existing item: the source is first renamed to a hidden
// name beside the destination, then swapped with it, so the destination's name always holds
// one whole item.
[[nodiscard]] Renamed renameReplacing(const FileURL &source, const Request &request)
{
    const FileURL temporary = temporaryURL(request.destination.deletingLastPathComponent());
    const int error = renameWithoutReplacing(source, temporary);
    if (error == EXDEV)
        return Renamed::acrossFileSystems;
    if (error != 0)
        throw renameError(error, request.name);

    const ReplacedItem replaced = swapIntoPlace(temporary, request.destination);
    if (replaced.error != 0) {
        if (renameWithoutReplacing(temporary, source) != 0) {
            throw DiskActionError(
                QCoreApplication::translate(
                    "PanelListing",
                    "%1 could not be moved and was left as %2 in the destination folder. %3")
                    .arg(request.name, temporary.lastPathComponent(),
                         systemErrorDescription(replaced.error)));
        }
        throw DiskActionError(systemErrorDescription(replaced.error));
    }
    removeReplacedItem(replaced.location, request.name);
    return Renamed::done;
}

using ItemTransfer = void (*)(const FileURL &, const FileURL &, TransferSession &, ExistingItems,
                              const std::stop_token &);

[[nodiscard]] TransferRunEnd transferEach(ItemTransfer transfer, const QList<FileURL> &sources,
                                          qsizetype first, const FileURL &destinationDirectory,
                                          TransferSession &session, ExistingItems existing,
                                          const std::stop_token &stop)
{
    for (qsizetype index = first; index < sources.size(); ++index) {
        try {
            transfer(sources.at(index), destinationDirectory, session, existing, stop);
        } catch (...) {
            return TransferRunEnd{.next = index, .error = std::current_exception()};
        }
    }
    return TransferRunEnd{.next = sources.size(), .error = nullptr};
}

[[nodiscard]] bool onSameVolume(const FileURL &source, const FileURL &destinationDirectory)
{
    const std::optional<QString> sourceVolume = volumePath(source);
    if (!sourceVolume)
        return false;
    // The destination folder is followed through a final link: its entries go where it leads.
    const std::optional<QString> destinationVolume =
        volumePath(resolvingSymlinks(destinationDirectory));
    return destinationVolume && *sourceVolume == *destinationVolume;
}

} // namespace

void copy(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop)
{
    const Request request =
        checkRequest(source, destinationDirectory, session, existing, stop, Action::copy);
    copyToDestination(source, request, session, stop);
}

void move(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop)
{
    const Request request =
        checkRequest(source, destinationDirectory, session, existing, stop, Action::move);

    // Two mounts of one file system can look like one volume, yet the kernel refuses to rename
    // between them: then the move copies and removes like any move between volumes.
    if (onSameVolume(source, destinationDirectory)) {
        const Renamed renamed =
            request.replaces ? renameReplacing(source, request) : renameInto(source, request);
        if (renamed == Renamed::done)
            return;
    }

    // The copy routine ends at the first entry it cannot copy, so reaching the removal means
    // every entry it read has its copy at the destination.
    CopiedEntries copied;
    copyToDestination(source, request, session, stop, &copied);
    removeSource(copied, request.name);
}

TransferRunEnd copyEach(const QList<FileURL> &sources, qsizetype first,
                        const FileURL &destinationDirectory, TransferSession &session,
                        ExistingItems existing, const std::stop_token &stop)
{
    return transferEach(&copy, sources, first, destinationDirectory, session, existing, stop);
}

TransferRunEnd moveEach(const QList<FileURL> &sources, qsizetype first,
                        const FileURL &destinationDirectory, TransferSession &session,
                        ExistingItems existing, const std::stop_token &stop)
{
    return transferEach(&move, sources, first, destinationDirectory, session, existing, stop);
}

} // namespace Bifold::PanelListing
