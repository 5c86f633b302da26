#include "FolderListing.h"

#include "Bifold/Listing/NameOrder.h"
#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DirectoryEntries.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// The names in an open folder, read before any entry is described: their count sizes the
// listing exactly, and a cancelled load stops before describing them.
struct FolderNames
{
    UniqueFd fd;
    // Every name but "." and "..", each followed by a NUL, in the order the file system gives.
    std::string names;
    qsizetype count = 0;
    // The errno value that stopped the listing, or 0.
    int error = 0;
};

FolderNames readNames(const FileURL &folder)
{
    FolderNames listing;
    listing.fd.reset(
        ::open(folder.encodedPath().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!listing.fd) {
        listing.error = errno;
        return listing;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(directoryBufferSize);
    listing.error =
        readDirectoryEntries(listing.fd.get(), std::span(buffer.get(), directoryBufferSize),
                             [&](const DirectoryEntry &entry) {
                                 listing.names.append(entry.name);
                                 listing.names.push_back('\0');
                                 ++listing.count;
                                 return true;
                             });
    return listing;
}

QList<DirectoryItem> makeEntries(const FolderNames &listing)
{
    QList<DirectoryItem> entries;
    entries.reserve(listing.count);
    const char *end = listing.names.data() + listing.names.size();
    for (const char *name = listing.names.data(); name < end; name += std::strlen(name) + 1) {
        if (std::optional<DirectoryItem> entry = makeEntry(listing.fd.get(), name))
            entries.append(std::move(*entry));
    }
    return entries;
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
// first characters. The entries are then moved into place, so no second listing is held.
void sortForDisplay(QList<DirectoryItem> &entries)
{
    struct Keyed
    {
        KeyPrefix prefix;
        QString key;
        uint32_t index;
        bool isDirectory;
    };
    const auto count = static_cast<uint32_t>(entries.size());
    DirectoryItem *items = entries.data();
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        QString key = nameOrderKey(items[i].name);
        const KeyPrefix prefix(key);
        keyed.push_back({prefix, std::move(key), i, items[i].isDirectory});
    }
    std::ranges::sort(keyed, [items](const Keyed &a, const Keyed &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int order = compareNames(a.key, items[a.index].name, b.key, items[b.index].name);
        // Names in one folder differ, but the index keeps the sort stable regardless.
        return order != 0 ? order < 0 : a.index < b.index;
    });

    // order[i] is the index of the entry that belongs at i. Each cycle of that permutation is
    // followed once; a filled position is marked by pointing at itself.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = keyed[i].index;
    std::vector<Keyed>().swap(keyed);
    for (uint32_t start = 0; start < count; ++start) {
        if (order[start] == start)
            continue;
        DirectoryItem held = std::move(items[start]);
        uint32_t position = start;
        for (;;) {
            const uint32_t source = order[position];
            order[position] = position;
            if (source == start) {
                items[position] = std::move(held);
                break;
            }
            items[position] = std::move(items[source]);
            position = source;
        }
    }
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

    FolderNames listing = readNames(*folder);
    if (listing.error == 0) {
        // The one cancellation check of a load: past it, a very large folder is described and
        // sorted in full.
        throwIfCancelled(stop);
        QList<DirectoryItem> entries = makeEntries(listing);
        listing = {};
        sortForDisplay(entries);
        snapshot.entries = std::move(entries);
    } else {
        snapshot.errorMessage = systemErrorDescription(listing.error);
    }
    snapshot.currentVolumePath = currentVolumePath(*folder, snapshot.volumes);
    return snapshot;
}

} // namespace Bifold::PanelListing
