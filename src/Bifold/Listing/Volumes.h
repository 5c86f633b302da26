#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/VolumeItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>

// Mounted volumes and the two volume lookups of the file-system service. The functions that read
// the system block and run on worker threads; the rules that turn what the system says into
// volumes are pure, so that they can be checked against made-up mount lists.
namespace Bifold::PanelListing {

// What the system says about one mounted file system. Every fact may be unknown.
struct MountFacts
{
    // The mount point exactly as the system reports it.
    QByteArray mountPath;
    std::optional<QString> name;
    std::optional<int64_t> capacity;
    std::optional<bool> isEjectable;
    std::optional<bool> isRemovable;
    std::optional<bool> isInternal;
    std::optional<bool> isRootFileSystem;

    friend bool operator==(const MountFacts &, const MountFacts &) = default;
};

// What /sys tells about the block device under a mount.
struct BlockDevice
{
    bool isLoop = false;
    bool isRemovable = false;
};

// Whether a mount counts as a fixed local disk. Network and FUSE file systems, loop images and
// removable disks are not; a mount without a block device behind it cannot be told (nothing).
[[nodiscard]] std::optional<bool> isInternalMount(QByteArrayView fsType,
                                                  const std::optional<BlockDevice> &device);

// The volume for one mount; nothing when the mount has no path. Pure.
[[nodiscard]] std::optional<VolumeItem> makeVolume(const MountFacts &facts);

// Volumes for the given mounts, sorted by name as folder entries are (case-insensitively, then by
// exact characters). A mount point listed twice (one mount over another) keeps its last entry,
// the one in effect. Pure.
[[nodiscard]] QList<VolumeItem> makeVolumes(const QList<MountFacts> &mounts);

// The mounts a desktop shows, with "/" always among them. Blocks (statvfs may wait on a slow
// network file system).
[[nodiscard]] QList<MountFacts> readDisplayedMounts();

// makeVolumes(readDisplayedMounts()). Blocks.
[[nodiscard]] QList<VolumeItem> loadVolumes();

// The id of the listed volume that holds the folder: the folder's own mount point when it is
// listed, otherwise the longest listed id that contains the folder's canonical path ("/" contains
// every absolute path). Nothing when no listed volume contains it. Pure.
[[nodiscard]] std::optional<QString> currentVolumePath(const FileURL &folder,
                                                       const QList<VolumeItem> &volumes,
                                                       const std::optional<QString> &ownMountPath);

// The same, with the folder's own mount point read from the system. Blocks.
[[nodiscard]] std::optional<QString> currentVolumePath(const FileURL &folder,
                                                       const QList<VolumeItem> &volumes);

// The mount point (canonical path) of the file system that holds the item itself, from all
// mounts of the process; nothing when it cannot be told. Blocks.
[[nodiscard]] std::optional<QString> volumePath(const FileURL &url);

// One line of /proc/self/mountinfo, reduced to what the volume lookup needs.
struct MountInfoEntry
{
    dev_t device = 0;
    // The mount point's bytes with the kernel's octal escapes undone.
    QByteArray mountPoint;

    friend bool operator==(const MountInfoEntry &, const MountInfoEntry &) = default;
};

// The entries of a mountinfo text in the order the kernel lists them (later entries are mounted
// over earlier ones at the same point). Malformed lines are skipped.
[[nodiscard]] QList<MountInfoEntry> parseMountInfo(QByteArrayView text);

// The mount point that holds the item at the resolved path on the given device: the longest
// mount point that contains the path among the mounts of that device (the last such entry when
// one is mounted over another), or among all mounts when none is of that device. Pure.
[[nodiscard]] std::optional<QByteArray> mountPointHolding(QByteArrayView resolvedPath, dev_t device,
                                                          const QList<MountInfoEntry> &mounts);

} // namespace Bifold::PanelListing
