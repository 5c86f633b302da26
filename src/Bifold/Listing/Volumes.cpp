#include "Volumes.h"

#include "Bifold/Listing/ItemIdentity.h"
#include "Bifold/Listing/NameOrder.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SmallFile.h"

#include <QHash>

#include <gio/gunixmounts.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace Bifold::PanelListing {

namespace {

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<size_t>(bytes.size())};
}

bool exists(const QByteArray &path)
{
    return ::access(path.constData(), F_OK) == 0;
}

// The resolved path of an existing file, or nothing.
std::optional<QByteArray> resolvedPath(const char *path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return QByteArray(resolved.get());
}

// The disk that holds the block device a mount names, as /sys describes it. A partition answers
// for its whole disk, since only the disk says whether it is removable.
std::optional<BlockDevice> blockDeviceFor(const char *devicePath)
{
    if (devicePath == nullptr || devicePath[0] != '/')
        return std::nullopt;
    struct stat status{};
    if (::stat(devicePath, &status) != 0 || !S_ISBLK(status.st_mode))
        return std::nullopt;
    BlockDevice device;
    device.isLoop = std::string_view(devicePath).starts_with("/dev/loop");
    const QByteArray link = "/sys/dev/block/" + QByteArray::number(major(status.st_rdev)) + ':' +
                            QByteArray::number(minor(status.st_rdev));
    std::optional<QByteArray> disk = resolvedPath(link.constData());
    if (!disk)
        return device;
    if (exists(*disk + "/partition"))
        disk = disk->left(disk->lastIndexOf('/'));
    device.isLoop = device.isLoop || exists(*disk + "/loop");
    const std::optional<QByteArray> removable = readSmallFile((*disk + "/removable").constData());
    // The kernel's removable flag means removable media (card readers, optical drives). A disk
    // attached over USB is just as easily pulled out, so it counts as removable too.
    device.isRemovable = (removable && removable->startsWith('1')) || disk->contains("/usb");
    return device;
}

bool isNetworkFileSystem(QByteArrayView fsType)
{
    static constexpr std::array<std::string_view, 16> types = {
        "nfs",  "nfs4",      "cifs",   "smb3", "smbfs", "ncpfs", "9p",    "afs",
        "ceph", "glusterfs", "lustre", "coda", "davfs", "sshfs", "ocfs2", "gfs2"};
    return std::ranges::find(types, view(fsType)) != types.end();
}

struct MountListDeleter
{
    void operator()(GList *list) const
    {
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    }
};

MountFacts factsFor(GUnixMountEntry *entry)
{
    MountFacts facts;
    facts.mountPath = QByteArray(g_unix_mount_get_mount_path(entry));
    if (char *name = g_unix_mount_guess_name(entry)) {
        facts.name = QString::fromUtf8(name);
        g_free(name);
    }
    struct statvfs space{};
    if (::statvfs(facts.mountPath.constData(), &space) == 0)
        facts.capacity =
            static_cast<int64_t>(space.f_blocks) * static_cast<int64_t>(space.f_frsize);
    facts.isEjectable = g_unix_mount_guess_can_eject(entry) != FALSE;
    const std::optional<BlockDevice> device = blockDeviceFor(g_unix_mount_get_device_path(entry));
    if (device)
        facts.isRemovable = device->isRemovable;
    facts.isInternal = isInternalMount(g_unix_mount_get_fs_type(entry), device);
    facts.isRootFileSystem = facts.mountPath == "/";
    return facts;
}

bool mountContains(QByteArrayView mountPoint, QByteArrayView path)
{
    if (mountPoint == "/")
        return path.startsWith('/');
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}

// Mountinfo writes space, tab, newline and backslash in a mount point as "\ooo".
QByteArray unescapeMountPoint(QByteArrayView field)
{
    QByteArray result;
    result.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) &&
            isOctal(i + 3)) {
            result.append(static_cast<char>(((field[i + 1] - '0') << 6) |
                                            ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            result.append(field[i]);
        }
    }
    return result;
}

std::optional<dev_t> parseDevice(QByteArrayView field)
{
    const qsizetype colon = field.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const uint majorNumber = field.first(colon).toUInt(&majorOk);
    const uint minorNumber = field.sliced(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return std::nullopt;
    return makedev(majorNumber, minorNumber);
}

} // namespace

std::optional<bool> isInternalMount(QByteArrayView fsType, const std::optional<BlockDevice> &device)
{
    // "fuseblk" is a FUSE driver for a real disk (NTFS, exFAT): the disk decides.
    if (fsType == "fuse" || fsType.startsWith("fuse.") || isNetworkFileSystem(fsType))
        return false;
    if (!device)
        return std::nullopt;
    return !device->isLoop && !device->isRemovable;
}

std::optional<VolumeItem> makeVolume(const MountFacts &facts)
{
    if (facts.mountPath.isEmpty())
        return std::nullopt;
    // A volume's URL names its root folder, so it ends in "/"; the id is the path without it.
    QByteArray rootPath = facts.mountPath;
    if (!rootPath.endsWith('/'))
        rootPath += '/';
    const FileURL url = FileURL::fromEncodedPath(view(rootPath));
    const QString path = url.canonicalPath();
    if (path.isEmpty())
        return std::nullopt;

    QString name = facts.name ? *facts.name : url.lastPathComponent();
    if (name.isEmpty())
        name = path;
    const bool isRoot = facts.isRootFileSystem.value_or(path == u"/");
    const bool isInternal = facts.isInternal.value_or(isRoot);
    const bool canEject = !isRoot && (facts.isEjectable.value_or(false) ||
                                      facts.isRemovable.value_or(false) || !isInternal);
    return VolumeItem{
        .id = path, .url = url, .name = name, .capacity = facts.capacity, .canEject = canEject};
}

QList<VolumeItem> makeVolumes(const QList<MountFacts> &mounts)
{
    QList<VolumeItem> volumes;
    QHash<QString, qsizetype> indexByID;
    for (const MountFacts &facts : mounts) {
        std::optional<VolumeItem> volume = makeVolume(facts);
        if (!volume)
            continue;
        // Volume ids name panel rows and must be unique: a mount point that appears twice is
        // one volume, described by the mount on top.
        if (const auto found = indexByID.constFind(volume->id); found != indexByID.cend()) {
            volumes[*found] = std::move(*volume);
        } else {
            indexByID.insert(volume->id, volumes.size());
            volumes.append(std::move(*volume));
        }
    }

    struct Keyed
    {
        QString key;
        VolumeItem volume;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(volumes.size()));
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        QString key = nameOrderKey(volumes[i].name);
        keyed.push_back({std::move(key), std::move(volumes[i]), i});
    }
    // Two disks may carry the same name; they keep the order in which they were mounted.
    std::ranges::sort(keyed, [](const Keyed &a, const Keyed &b) {
        const int order = compareNames(a.key, a.volume.name, b.key, b.volume.name);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    QList<VolumeItem> sorted;
    sorted.reserve(static_cast<qsizetype>(keyed.size()));
    for (Keyed &item : keyed)
        sorted.append(std::move(item.volume));
    return sorted;
}

QList<MountFacts> readDisplayedMounts()
{
    // GVolumeMonitor would add drive names, but it belongs to the thread that created it and
    // this runs on worker threads. The mount table and /sys tell all that a volume needs.
    const std::unique_ptr<GList, MountListDeleter> mounts(g_unix_mounts_get(nullptr));
    QList<MountFacts> result;
    GUnixMountEntry *rootEntry = nullptr;
    for (GList *node = mounts.get(); node != nullptr; node = node->next) {
        auto *entry = static_cast<GUnixMountEntry *>(node->data);
        // The desktop shows the root file system apart from the other mounts, so GIO hides it;
        // it is always listed here. When "/" is mounted over, the last entry is the one seen.
        if (std::string_view(g_unix_mount_get_mount_path(entry)) == "/") {
            rootEntry = entry;
            continue;
        }
        if (g_unix_mount_guess_should_display(entry) != FALSE)
            result.append(factsFor(entry));
    }
    if (rootEntry != nullptr) {
        result.append(factsFor(rootEntry));
    } else {
        MountFacts root;
        root.mountPath = "/";
        root.isRootFileSystem = true;
        struct statvfs space{};
        if (::statvfs("/", &space) == 0)
            root.capacity =
                static_cast<int64_t>(space.f_blocks) * static_cast<int64_t>(space.f_frsize);
        result.append(root);
    }
    return result;
}

QList<VolumeItem> loadVolumes()
{
    return makeVolumes(readDisplayedMounts());
}

std::optional<QString> currentVolumePath(const FileURL &folder, const QList<VolumeItem> &volumes,
                                         const std::optional<QString> &ownMountPath)
{
    if (ownMountPath) {
        const bool listed = std::ranges::any_of(
            volumes, [&](const VolumeItem &v) { return v.id == *ownMountPath; });
        if (listed)
            return ownMountPath;
    }
    const QString path = folder.canonicalPath();
    std::optional<QString> longest;
    for (const VolumeItem &volume : volumes) {
        // A volume holds its own mount point as well as everything below it.
        const bool holds = path == volume.id || contains(volume.id, path);
        if (holds && (!longest || volume.id.size() > longest->size()))
            longest = volume.id;
    }
    return longest;
}

std::optional<QString> currentVolumePath(const FileURL &folder, const QList<VolumeItem> &volumes)
{
    return currentVolumePath(folder, volumes, volumePath(folder));
}

QList<MountInfoEntry> parseMountInfo(QByteArrayView text)
{
    // Each line: mount id, parent id, major:minor, root, mount point, then options.
    QList<MountInfoEntry> entries;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;

        std::array<QByteArrayView, 5> fields;
        size_t found = 0;
        qsizetype fieldStart = 0;
        while (found < fields.size() && fieldStart < line.size()) {
            qsizetype fieldEnd = line.indexOf(' ', fieldStart);
            if (fieldEnd < 0)
                fieldEnd = line.size();
            fields.at(found++) = line.sliced(fieldStart, fieldEnd - fieldStart);
            fieldStart = fieldEnd + 1;
        }
        if (found < fields.size() || fields[4].isEmpty())
            continue;
        const std::optional<dev_t> device = parseDevice(fields[2]);
        if (!device)
            continue;
        entries.append({.device = *device, .mountPoint = unescapeMountPoint(fields[4])});
    }
    return entries;
}

std::optional<QByteArray> mountPointHolding(QByteArrayView resolvedPath, dev_t device,
                                            const QList<MountInfoEntry> &mounts)
{
    // Btrfs subvolumes report a device of their own that mountinfo does not show; when no mount
    // of the item's device contains it, the longest containing mount of any device answers.
    const auto longestContaining = [&](bool sameDeviceOnly) -> const MountInfoEntry * {
        const MountInfoEntry *best = nullptr;
        for (const MountInfoEntry &mount : mounts) {
            if (sameDeviceOnly && mount.device != device)
                continue;
            if (!mountContains(mount.mountPoint, resolvedPath))
                continue;
            // ">=": of two mounts at one point, the later one lies on top.
            if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size())
                best = &mount;
        }
        return best;
    };
    const MountInfoEntry *holder = longestContaining(true);
    if (holder == nullptr)
        holder = longestContaining(false);
    if (holder == nullptr)
        return std::nullopt;
    return holder->mountPoint;
}

std::optional<QString> volumePath(const FileURL &url)
{
    const QByteArray path = FileURL::fromPath(url.canonicalPath()).encodedPath();
    if (path.isEmpty())
        return std::nullopt;
    struct stat status{};
    if (::lstat(path.constData(), &status) != 0)
        return std::nullopt;

    // The volume of the item itself: a symbolic link lies where the link is, not where it points,
    // so only the folders above it are resolved.
    std::optional<QByteArray> resolved;
    if (S_ISLNK(status.st_mode)) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : path.left(slash);
        resolved = resolvedPath(parent.constData());
        if (resolved)
            *resolved += (resolved->endsWith('/') ? "" : "/") + path.mid(slash + 1);
    } else {
        resolved = resolvedPath(path.constData());
    }
    if (!resolved)
        return std::nullopt;

    const std::optional<QByteArray> mountInfo = readSmallFile("/proc/self/mountinfo");
    if (!mountInfo)
        return std::nullopt;
    const std::optional<QByteArray> mountPoint =
        mountPointHolding(*resolved, status.st_dev, parseMountInfo(*mountInfo));
    if (!mountPoint || mountPoint->isEmpty())
        return std::nullopt;
    return FileURL::fromEncodedPath(view(*mountPoint)).canonicalPath();
}

} // namespace Bifold::PanelListing
