#include "FolderListing.h"

#include "Bifold/Listing/NameOrder.h"
#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Bifold::PanelListing {

namespace {

// Large enough that a folder of a few thousand entries is read in one system call.
constexpr size_t directoryBufferSize = size_t{256} * 1024;

// The entry for one name of an open folder, described as the system reports the entry itself:
// a symbolic link is not followed and has no size. Values that cannot be read stay absent; only
// "", "." and ".." give no entry. The name must be NUL-terminated.
std::optional<DirectoryItem> makeEntry(int directoryFd, const char *name)
{
    const std::string_view bytes(name);
    if (bytes.empty() || bytes == "." || bytes == "..")
        return std::nullopt;
    DirectoryItem entry;
    entry.name = decodeFileName(bytes);

    // Only what an entry shows is asked for, so file systems that must work for other fields
    // (network ones) need not. AT_NO_AUTOMOUNT keeps a listing of automount points from mounting
    // them all, as lstat behaves.
    struct statx status{};
    if (::statx(directoryFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != 0)
        return entry;
    if ((status.stx_mask & STATX_TYPE) != 0) {
        entry.isDirectory = S_ISDIR(status.stx_mode);
        entry.isSymlink = S_ISLNK(status.stx_mode);
    }
    if (!entry.isDirectory && !entry.isSymlink && (status.stx_mask & STATX_SIZE) != 0)
        entry.size = static_cast<int64_t>(status.stx_size);
    if ((status.stx_mask & STATX_MTIME) != 0) {
        entry.modified = Timestamp(std::chrono::seconds(status.stx_mtime.tv_sec) +
                                   std::chrono::nanoseconds(status.stx_mtime.tv_nsec));
    }
    return entry;
}

struct FolderContents
{
    std::vector<DirectoryItem> entries;
    // The errno value that stopped the listing, or 0.
    int error = 0;
};

// Every entry of the folder, hidden ones included, in the order the file system gives them.
// Each entry is described right after its name is read, while its inode is most likely cached.
FolderContents readFolder(const FileURL &folder)
{
    FolderContents contents;
    const UniqueFd fd(
        ::open(folder.encodedPath().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        contents.error = errno;
        return contents;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(directoryBufferSize);
    for (;;) {
        const ssize_t filled = ::getdents64(fd.get(), buffer.get(), directoryBufferSize);
        if (filled < 0 && errno == EINTR)
            continue;
        if (filled < 0) {
            contents.error = errno;
            contents.entries.clear();
            return contents;
        }
        if (filled == 0)
            return contents;
        for (ssize_t offset = 0; offset < filled;) {
            dirent64 record{};
            // The kernel packs records with 8-byte alignment; read the header through memcpy
            // so that nothing depends on that.
            std::memcpy(&record, buffer.get() + offset, offsetof(dirent64, d_name));
            const char *name = buffer.get() + offset + offsetof(dirent64, d_name);
            offset += record.d_reclen;
            if (std::optional<DirectoryItem> entry = makeEntry(fd.get(), name))
                contents.entries.push_back(std::move(*entry));
        }
    }
}

// The first eight UTF-16 units of a key packed so that comparing the numbers compares those
// units; a shorter key is padded with zeros, which no name contains.
struct KeyPrefix
{
    uint64_t high = 0;
    uint64_t low = 0;

    explicit KeyPrefix(QStringView key)
    {
        for (qsizetype i = 0; i < 8; ++i) {
            const uint64_t unit = i < key.size() ? key[i].unicode() : 0;
            uint64_t &half = i < 4 ? high : low;
            half = (half << 16) | unit;
        }
    }
    friend auto operator<=>(const KeyPrefix &, const KeyPrefix &) = default;
};

// Folders first, then by name (see compareNames). Each name's key is made once, before the sort,
// so that comparisons neither fold case nor allocate; most comparisons end at the key's packed
// first characters.
QList<DirectoryItem> sortedForDisplay(std::vector<DirectoryItem> entries)
{
    struct Keyed
    {
        KeyPrefix prefix;
        QString key;
        uint32_t index;
        bool isDirectory;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        QString key = nameOrderKey(entries[i].name);
        const KeyPrefix prefix(key);
        keyed.push_back({prefix, std::move(key), static_cast<uint32_t>(i), entries[i].isDirectory});
    }

    std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed &a, const Keyed &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int order = compareNames(a.key, entries[a.index].name, b.key, entries[b.index].name);
        // Names in one folder differ, but the index keeps the sort stable regardless.
        return order != 0 ? order < 0 : a.index < b.index;
    });

    QList<DirectoryItem> sorted;
    sorted.reserve(static_cast<qsizetype>(keyed.size()));
    for (const Keyed &item : keyed)
        sorted.append(std::move(entries[item.index]));
    return sorted;
}

} // namespace

ListingSnapshot load(const LoadRequest &request, const std::stop_token &stop)
{
    ListingSnapshot snapshot;
    snapshot.volumes = loadVolumes();

    const FileURL *folder = request.location.directoryURL();
    if (folder == nullptr) {
        throwIfCancelled(stop);
        return snapshot;
    }

    FolderContents contents = readFolder(*folder);
    if (contents.error == 0) {
        // The one cancellation check of a load: a very large folder is listed and sorted in full.
        throwIfCancelled(stop);
        snapshot.entries = sortedForDisplay(std::move(contents.entries));
    } else {
        snapshot.errorMessage = systemErrorDescription(contents.error);
    }
    snapshot.currentVolumePath = currentVolumePath(*folder, snapshot.volumes);
    return snapshot;
}

QString canonicalPath(const FileURL &url)
{
    return url.canonicalPath();
}

} // namespace Bifold::PanelListing
