#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/UniqueFd.h"
#include "Bifold/Transfer/TransferSession.h"
#include "CopyEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

namespace Bifold::PanelListing {

namespace {

void throwIfStopped(TransferSession &session, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    if (session.isCancelled())
        throw TransferCancelled();
}

[[nodiscard]] int64_t countedSize(const struct stat &status)
{
    return status.st_size > 0 ? static_cast<int64_t>(status.st_size) : 0;
}

// Notes every entry below the open folder, each before its own contents. Links are noted and
// never followed; a folder that cannot be opened or read is noted itself and passed over.
void measureEntries(int folder, TransferSession &session, const std::stop_token &stop)
{
    const int readFd = ::dup(folder);
    DIR *stream = readFd < 0 ? nullptr : ::fdopendir(readFd);
    if (stream == nullptr) {
        if (readFd >= 0)
            ::close(readFd);
        return;
    }
    struct Closer
    {
        DIR *stream;
        ~Closer() { ::closedir(stream); }
    } closer{stream};

    while (const dirent *entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        throwIfStopped(session, stop);

        // The listing's own type spares a stat for folders and links, which count 0 bytes.
        unsigned char type = entry->d_type;
        int64_t bytes = 0;
        if (type != DT_DIR && type != DT_LNK) {
            struct stat status{};
            if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(status.st_mode))
                    type = DT_DIR;
                else if (S_ISLNK(status.st_mode))
                    type = DT_LNK;
                else
                    bytes = countedSize(status);
            }
        }
        session.noteCounted(decodeFileName(name), bytes);

        if (type == DT_DIR) {
            const UniqueFd child(
                ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child)
                measureEntries(child.get(), session, stop);
        }
    }
}

// Counts one source: the item itself, and for a folder everything below it.
void measureItem(const FileURL &source, TransferSession &session, const std::stop_token &stop)
{
    if (session.isCancelled())
        throw TransferCancelled();

    const QString name = source.lastPathComponent();
    QByteArray path = source.encodedPath();
    // A trailing "/" would make the system follow a final symbolic link.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat status{};
    if (::lstat(path.constData(), &status) != 0) {
        session.noteCounted(name, 0);
        return;
    }
    if (S_ISLNK(status.st_mode)) {
        session.noteCounted(name, 0);
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        session.noteCounted(name, countedSize(status));
        return;
    }
    session.noteCounted(name, 0);
    const UniqueFd folder(
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder)
        measureEntries(folder.get(), session, stop);
}

} // namespace

void measureCopy(const QList<FileURL> &sources, TransferSession &session,
                 const std::stop_token &stop)
{
    for (const FileURL &source : sources) {
        throwIfStopped(session, stop);
        measureItem(source, session, stop);
    }
}

QList<FileURL> crossVolumeSources(const QList<FileURL> &sources,
                                  const FileURL &destinationDirectory, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    // A source whose volume cannot be told is taken as lying elsewhere: it is then moved by
    // copying, which is safe on any volume. The destination is where its entries will go, so a
    // link to a folder on another volume counts as that volume.
    const std::optional<QString> destinationVolume =
        volumePath(resolvingSymlinks(destinationDirectory));
    QList<FileURL> result;
    for (const FileURL &source : sources) {
        throwIfCancelled(stop);
        const std::optional<QString> sourceVolume = volumePath(source);
        if (!destinationVolume || !sourceVolume || *sourceVolume != *destinationVolume)
            result.append(source);
    }
    return result;
}

} // namespace Bifold::PanelListing
