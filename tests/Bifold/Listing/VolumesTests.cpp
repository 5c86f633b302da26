/*
 * Checks how facts about mounts become the list of volumes, and how a folder or item is matched to
 * the volume it lies on. Most tests pass hand-built facts, volume lists or mount tables to the
 * functions, so their results do not depend on the machine. Two kinds of lookup are covered: one
 * compares a folder's path with the listed volumes, the other also uses an item's device number to
 * search the mount table. The last two tests run against the real system.
 */
#include "Bifold/Listing/Volumes.h"

#include "Bifold/Listing/FolderListing.h"
#include "TestSupport/TestTree.h"

#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace Bifold::PanelListing {
namespace {

using namespace Qt::StringLiterals;
using Testing::TestTree;

// Sets nothing but the path; each test fills in the facts it is about and leaves the others at
// their defaults.
MountFacts mountAt(const char *path)
{
    MountFacts facts;
    facts.mountPath = path;
    return facts;
}

// Builds the item directly, without makeVolume, so the lookup tests do not depend on the rules for
// names and ejecting. The id is the canonical path, which is what the lookup is expected to
// return.
VolumeItem volumeAt(const char *path)
{
    const FileURL url = FileURL::fromPath(QString::fromUtf8(path));
    return VolumeItem{.id = url.canonicalPath(),
                      .url = url,
                      .name = url.lastPathComponent(),
                      .capacity = std::nullopt,
                      .canEject = false};
}

TEST(Volumes, OnlyTheRootIsNeverEjectableAndAnythingNotAFixedDiskIs)
{
    struct Case
    {
        const char *behaviour;
        const char *path;
        std::optional<bool> isRoot;
        std::optional<bool> isEjectable;
        std::optional<bool> isRemovable;
        std::optional<bool> isInternal;
        bool canEject;
    };
    // Unknown is a third state beside true and false, and the cases below depend on the
    // difference.
    const auto none = std::nullopt;
    // Being the root outweighs every other fact, and either the path "/" or the root flag is
    // enough for it. Any other volume can be ejected if it is ejectable, removable or not known to
    // be internal. So "/media/cd" qualifies through its ejectable flag although it is internal,
    // while "/media/data" has no reason left and stays fixed.
    const Case cases[] = {
        {"root with nothing known", "/", none, none, none, none, false},
        {"root that claims every reason", "/", true, true, true, false, false},
        {"root file system mounted elsewhere", "/sysroot", true, none, none, none, false},
        {"fixed internal disk", "/media/data", false, false, false, true, false},
        {"ejectable", "/media/cd", false, true, false, true, true},
        {"removable", "/media/card", false, false, true, true, true},
        {"not internal", "/media/image", false, false, false, false, true},
        {"internal flag unknown", "/media/other", false, false, false, none, true},
        {"nothing known", "/media/other", none, none, none, none, true},
    };
    for (const Case &c : cases) {
        MountFacts facts = mountAt(c.path);
        facts.isRootFileSystem = c.isRoot;
        facts.isEjectable = c.isEjectable;
        facts.isRemovable = c.isRemovable;
        facts.isInternal = c.isInternal;
        const std::optional<VolumeItem> volume = makeVolume(facts);
        // An assertion rather than an expectation, because the next line dereferences the value.
        // It ends the whole test, so later cases do not run after a failure here.
        ASSERT_TRUE(volume.has_value()) << c.behaviour;
        EXPECT_EQ(volume->canEject, c.canEject) << c.behaviour;
    }
}

TEST(Volumes, FixedLocalDisksAreInternalAndImagesNetworkAndFuseMountsAreNot)
{
    struct Case
    {
        const char *fsType;
        std::optional<BlockDevice> device;
        std::optional<bool> isInternal;
    };
    // Of the three devices only this one, neither a loop device nor removable, makes its mount
    // internal.
    const BlockDevice fixedDisk{.isLoop = false, .isRemovable = false};
    const BlockDevice loopImage{.isLoop = true, .isRemovable = false};
    const BlockDevice removableDisk{.isLoop = false, .isRemovable = true};
    // Where there is a block device, it decides: ext4 is internal on the fixed disk but not on the
    // loop image, and fuseblk follows its disk in the same way. Without a device the file system
    // type decides. The FUSE and network types give a definite false, whereas tmpfs gives no
    // answer at all, and comparing optionals keeps those two apart.
    const Case cases[] = {
        {"ext4", fixedDisk, true},           {"ext4", loopImage, false},
        {"vfat", removableDisk, false},      {"fuseblk", fixedDisk, true},
        {"fuseblk", removableDisk, false},   {"fuse", std::nullopt, false},
        {"fuse.sshfs", std::nullopt, false}, {"nfs4", std::nullopt, false},
        {"cifs", std::nullopt, false},       {"tmpfs", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isInternalMount(c.fsType, c.device), c.isInternal) << c.fsType;
}

TEST(Volumes, VolumeIsNamedAndIdentifiedByItsMountPoint)
{
    struct Case
    {
        const char *mountPath;
        // No value and an empty string behave differently. Without a value the last path component
        // is used, so "/media/My Disk" becomes "My Disk"; an empty name yields the full path, as
        // "/media/blank" shows.
        std::optional<QString> name;
        // The id has no trailing slash, so "/media/disk/" and "/media/disk" stand for the same
        // volume; only the root keeps its slash.
        QString expectedID;
        QString expectedName;
        // The root folder's URL ends in "/".
        QString expectedPath;
    };
    const Case cases[] = {
        {"/media/USB", QStringLiteral("Backup Disk"), QStringLiteral("/media/USB"),
         QStringLiteral("Backup Disk"), QStringLiteral("/media/USB/")},
        {"/media/My Disk", std::nullopt, QStringLiteral("/media/My Disk"),
         QStringLiteral("My Disk"), QStringLiteral("/media/My Disk/")},
        {"/media/disk/", std::nullopt, QStringLiteral("/media/disk"), QStringLiteral("disk"),
         QStringLiteral("/media/disk/")},
        {"/", std::nullopt, QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {"/media/blank", QString(), QStringLiteral("/media/blank"), QStringLiteral("/media/blank"),
         QStringLiteral("/media/blank/")},
    };
    for (const Case &c : cases) {
        MountFacts facts = mountAt(c.mountPath);
        facts.name = c.name;
        facts.capacity = 4096;
        const std::optional<VolumeItem> volume = makeVolume(facts);
        ASSERT_TRUE(volume.has_value()) << c.mountPath;
        EXPECT_EQ(volume->id, c.expectedID) << c.mountPath;
        EXPECT_EQ(volume->name, c.expectedName) << c.mountPath;
        EXPECT_EQ(volume->url.path(), c.expectedPath);
        EXPECT_EQ(volume->capacity, 4096);
    }
    // Without a mount path there is nothing to identify a volume by, so none is made.
    EXPECT_FALSE(makeVolume(mountAt("")).has_value());
}

TEST(Volumes, VolumesSortByNameWithTheRootAmongThemAndOneEntryPerMountPoint)
{
    const auto named = [](const char *path, const char *name) {
        MountFacts facts = mountAt(path);
        facts.name = QString::fromUtf8(name);
        return facts;
    };
    // The two entries for "/media/old" stand for a mount stacked on another: the later one,
    // "Archive", replaces "Stale name". "Backup" and "backup" differ only in case and are given
    // with b2 first, so the expected b1 before b2 cannot come from the input order.
    const QList<MountFacts> mounts = {
        named("/media/usb", "usb"),        named("/", "Filesystem root"),
        named("/media/b2", "backup"),      named("/media/b1", "Backup"),
        named("/media/old", "Stale name"), named("/media/old", "Archive"),
    };
    QStringList names;
    QStringList ids;
    for (const VolumeItem &volume : makeVolumes(mounts)) {
        names.append(volume.name);
        ids.append(volume.id);
    }
    // Both lists are filled in the same loop, so equal positions describe the same volume:
    // "Archive" belongs to "/media/old", and the root sorts fourth by its name instead of leading
    // the list.
    EXPECT_EQ(names, (QStringList{u"Archive"_s, u"Backup"_s, u"backup"_s, u"Filesystem root"_s,
                                  u"usb"_s}));
    EXPECT_EQ(ids, (QStringList{u"/media/old"_s, u"/media/b1"_s, u"/media/b2"_s, u"/"_s,
                                u"/media/usb"_s}));
}

TEST(Volumes, CurrentVolumeIsTheFoldersOwnMountOrTheLongestListedVolumeAroundIt)
{
    // "/media/a" is a textual prefix of "/media/ab", so a comparison that ignores where a path
    // component ends would pick the wrong volume.
    const QList<VolumeItem> volumes = {volumeAt("/"), volumeAt("/media/a"), volumeAt("/media/ab")};
    struct Case
    {
        const char *folder;
        std::optional<QString> ownMount;
        std::optional<QString> expected;
    };
    // A volume matches at the end of a path component, so "/media/abc" falls through to "/". Dot
    // segments are resolved first: "/media/a/../ab/y" becomes "/media/ab/y" and lies on
    // "/media/ab". A relative path gets no volume, although the root is listed.
    const Case cases[] = {
        {"/media/ab/x", std::nullopt, u"/media/ab"_s},
        {"/media/abc", std::nullopt, u"/"_s},
        {"/media/a", std::nullopt, u"/media/a"_s},
        {"/media/a/", std::nullopt, u"/media/a"_s},
        {"/media/a/../ab/y", std::nullopt, u"/media/ab"_s},
        {"/", std::nullopt, u"/"_s},
        // A hidden mount is not listed: the listed volume around it answers.
        {"/dev/shm/x", u"/dev/shm"_s, u"/"_s},
        // The folder's own mount wins over a longer listed path that merely contains it.
        {"/media/ab/x", u"/media/a"_s, u"/media/a"_s},
        {"relative/path", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            currentVolumePath(FileURL::fromPath(QString::fromUtf8(c.folder)), volumes, c.ownMount),
            c.expected)
            << c.folder;
    }
    // With no root in the list, a folder outside the listed volumes has no answer.
    EXPECT_EQ(
        currentVolumePath(FileURL::fromPath(u"/home/user"_s), {volumeAt("/media/a")}, std::nullopt),
        std::nullopt);
}

TEST(Volumes, MountInfoLinesGiveDevicesAndUnescapedMountPoints)
{
    // The third field is the device as major:minor and the fifth the mount point, so the btrfs
    // line yields "/data" and not "/sub". Special characters are written as octal escapes: \040 is
    // a space and \134 a backslash, which turns the vfat path into "/media/My Disk\x". Malformed
    // and empty lines are skipped, and the last line counts even without a line break.
    const QByteArray text = "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                            "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
                            "31 26 0:28 / /dev/shm rw - tmpfs tmpfs rw\n"
                            "40 28 8:17 / /media/My\\040Disk\\134x rw - vfat /dev/sdb1 rw\n"
                            "garbage line\n"
                            "\n"
                            "41 28 0:50 /sub /data rw - btrfs /dev/sdc rw";
    const QList<MountInfoEntry> entries = parseMountInfo(text);
    // Both "/dev/shm" entries are kept in file order, since a later mount covers an earlier one at
    // the same place.
    const QList<MountInfoEntry> expected = {
        {.device = makedev(254, 0), .mountPoint = "/"},
        {.device = makedev(0, 24), .mountPoint = "/dev/shm"},
        {.device = makedev(0, 28), .mountPoint = "/dev/shm"},
        {.device = makedev(8, 17), .mountPoint = "/media/My Disk\\x"},
        {.device = makedev(0, 50), .mountPoint = "/data"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(Volumes, ItemLiesOnTheLongestMountAroundItOfItsOwnDevice)
{
    // The order matters: "/media/a" appears with device 8:1 and again with 8:3, the later mount
    // lying on top.
    const QList<MountInfoEntry> mounts = {
        {.device = makedev(254, 0), .mountPoint = "/"},
        {.device = makedev(0, 6), .mountPoint = "/dev"},
        {.device = makedev(0, 24), .mountPoint = "/dev/shm"},
        {.device = makedev(0, 28), .mountPoint = "/dev/shm"},
        {.device = makedev(0, 50), .mountPoint = "/data"},
        {.device = makedev(8, 1), .mountPoint = "/media/a"},
        {.device = makedev(8, 2), .mountPoint = "/media/a/b"},
        {.device = makedev(8, 3), .mountPoint = "/media/a"},
    };
    struct Case
    {
        const char *behaviour;
        const char *path;
        dev_t device;
        std::optional<QByteArray> expected;
    };
    // The path must lie within the mount, so "/dev/shmx" belongs to "/dev" and not to "/dev/shm".
    // The last case has device 0:51, which no entry carries, as happens with btrfs subvolumes that
    // report numbers of their own; the longest mount around the path, "/data", then answers.
    const Case cases[] = {
        {"file on a memory file system", "/dev/shm/f", makedev(0, 28), "/dev/shm"},
        {"mount point itself", "/dev/shm", makedev(0, 28), "/dev/shm"},
        {"name that only begins like a mount point", "/dev/shmx", makedev(0, 6), "/dev"},
        {"plain file on the root", "/home/user/f", makedev(254, 0), "/"},
        {"nested mount", "/media/a/b/c", makedev(8, 2), "/media/a/b"},
        {"mount stacked over another: the top one", "/media/a/f", makedev(8, 3), "/media/a"},
        {"device not in the table (subvolume)", "/data/x", makedev(0, 51), "/data"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mountPointHolding(c.path, c.device, mounts), c.expected) << c.behaviour;
    // An empty table gives no value instead of falling back to "/".
    EXPECT_EQ(mountPointHolding("/x", makedev(1, 1), {}), std::nullopt);
}

TEST(Volumes, VolumePathOfRealItemsIsTheMountOfTheItemItself)
{
    // /dev/shm is a memory file system of its own on every Linux system.
    struct stat shm{};
    struct stat dev{};
    // Equal device numbers mean that /dev/shm is just a folder of /dev here, and the expectations
    // below would not hold.
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/dev", &dev) != 0 || shm.st_dev == dev.st_dev)
        GTEST_SKIP() << "/dev/shm is not a mount of its own here";

    const TestTree tree({"file.txt", "sub/"});
    // The process id keeps test runs at the same time from using the same file.
    const QByteArray shmFile = "/dev/shm/bifold-volume-test-" + QByteArray::number(::getpid());
    // If creat fails it returns -1, and closing that fails too, so this one check covers both
    // calls.
    ASSERT_EQ(::close(::creat(shmFile.constData(), 0644)), 0);
    tree.makeSymlink("link-into-shm", shmFile.constData());

    // Which mount holds the temporary tree depends on the machine, so its volume is looked up once
    // and serves as the reference for the items in it.
    const std::optional<QString> treeVolume = volumePath(tree.url());
    ASSERT_TRUE(treeVolume.has_value());
    EXPECT_EQ(volumePath(tree.url("sub/")), treeVolume);
    EXPECT_EQ(volumePath(FileURL::fromEncodedPath(shmFile.constData())), u"/dev/shm"_s);
    EXPECT_EQ(volumePath(FileURL::fromPath(u"/dev/shm/"_s)), u"/dev/shm"_s);
    // A link lies where it is, whatever it points to.
    EXPECT_EQ(volumePath(tree.url("link-into-shm")), treeVolume);
    // An item that does not exist gets no volume, not even that of the folder it would be in.
    EXPECT_EQ(volumePath(tree.url("missing")), std::nullopt);
    EXPECT_EQ(volumePath(FileURL::fromPath(u"/"_s)), u"/"_s);
    ::unlink(shmFile.constData());
}

TEST(Volumes, SystemVolumesAlwaysHoldTheRootOnceAndNeverAsEjectable)
{
    const QList<VolumeItem> volumes = loadVolumes();
    QSet<QString> ids;
    for (const VolumeItem &volume : volumes) {
        EXPECT_FALSE(volume.name.isEmpty()) << volume.id.toStdString();
        ids.insert(volume.id);
    }
    // The set drops repeated ids, so equal sizes mean that each mount point is listed once.
    // Together with the search below, this shows that the root occurs exactly once.
    EXPECT_EQ(ids.size(), volumes.size());
    const auto root =
        std::ranges::find_if(volumes, [](const VolumeItem &volume) { return volume.id == u"/"; });
    // Must hold before the iterator is dereferenced below.
    ASSERT_NE(root, volumes.end());
    EXPECT_FALSE(root->canEject);
    // An unknown capacity counts as 0 here and fails, so the root has to report a real size.
    EXPECT_GT(root->capacity.value_or(0), 0);
}

} // namespace
} // namespace Bifold::PanelListing
