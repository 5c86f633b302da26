/*
 * Runs PanelListing::load against real temporary folders and checks the snapshot it returns. Each
 * test builds a tree, loads it through loadFolder or a LoadRequest of its own, and compares
 * entries, volumes, the current volume and the error message. Together they fix the sort order,
 * the details kept for each item, and what remains in a snapshot when the folder can't be read.
 * Cancellation is the one outcome here that arrives as an exception; a folder that can't be listed
 * is reported inside the snapshot.
 */
#include "Bifold/Listing/FolderListing.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

namespace Bifold {
namespace {

using Testing::TestTree;

// The default token has no stop source behind it, so such a load can't be cancelled.
ListingSnapshot loadFolder(const FileURL &folder, const std::stop_token &stop = {})
{
    return PanelListing::load(LoadRequest{PanelLocation::directory(folder)}, stop);
}

QStringList namesOf(const ListingSnapshot &snapshot)
{
    QStringList names;
    for (const DirectoryItem &entry : snapshot.entries)
        names.append(entry.name);
    return names;
}

QStringList toList(const std::vector<const char *> &names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

// The pointer leads into snapshot.volumes, so it is good only while that snapshot lives. It is
// null when no volume has the id "/".
const VolumeItem *rootVolume(const ListingSnapshot &snapshot)
{
    const auto found = std::ranges::find_if(
        snapshot.volumes, [](const VolumeItem &volume) { return volume.id == u"/"; });
    return found == snapshot.volumes.end() ? nullptr : &*found;
}

TEST(FolderListing, EntriesRunFoldersFirstThenByNameIgnoringCaseThenByExactName)
{
    struct Case
    {
        const char *behaviour;
        std::vector<const char *> made; // a trailing "/" makes a folder
        std::vector<const char *> expected;
    };
    // Ties under folding fall back to the exact characters: "README" precedes "Readme" because E
    // sorts before e. Digits are plain characters, so "file1", "File10", "File2" is the right
    // order. Some literals are split because a hex escape would otherwise swallow a following a or
    // b as another hex digit.
    const Case cases[] = {
        {"folders first, then case-insensitive",
         {"b.txt", "A", "a.txt", "Z/"},
         {"Z", "A", "a.txt", "b.txt"}},
        {"same letters: upper case first",
         {"Readme", "README", "readme"},
         {"README", "Readme", "readme"}},
        {"digits in character order, not numeric",
         {"File2", "File10", "file1"},
         {"file1", "File10", "File2"}},
        {"folders among themselves by name", {"c", "b/", "A/"}, {"A", "b", "c"}},
        {"hidden entries are listed",
         {".hidden", "visible", ".config/"},
         {".config", ".hidden", "visible"}},
        {"accented letters sort with their base letter",
         {"Zebra", "\xC3\xA4pfel", "Apfel"},
         {"Apfel", "\xC3\xA4pfel", "Zebra"}},
        {"accented letters ignore case",
         {"\xC3\x84"
          "b",
          "\xC3\xA4"
          "a"},
         {"\xC3\xA4"
          "a",
          "\xC3\x84"
          "b"}},
        {"precomposed and decomposed forms are one letter",
         {"\xC3\xA9"
          "a",
          "e\xCC\x81"
          "b",
          "e\xCC\x81"
          "a"},
         {"e\xCC\x81"
          "a",
          "\xC3\xA9"
          "a",
          "e\xCC\x81"
          "b"}},
    };
    for (const Case &c : cases) {
        // A new tree for each case keeps earlier names out of the listing. Several cases need a
        // file system that keeps names apart when they differ only in letter case or in how an
        // accent is composed.
        const TestTree tree;
        for (const char *name : c.made) {
            if (std::string_view(name).ends_with('/'))
                tree.makeDirectory(name);
            else
                tree.write(name, {});
        }
        EXPECT_EQ(namesOf(loadFolder(tree.url())), toList(c.expected)) << c.behaviour;
    }
}

TEST(FolderListing, LargeFolderIsListedCompletelyAndInOrder)
{
    const TestTree tree;
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const char letters[] = "aAbBcC_-.0123456789";
    QSet<QString> made;
    while (made.size() < 3000) {
        QByteArray name;
        const int length = 1 + static_cast<int>(random() % 12);
        // The subtraction leaves out the terminating null of the array, which can't be part of a
        // name.
        for (int i = 0; i < length; ++i)
            name.append(letters[random() % (sizeof letters - 1)]);
        // "." and ".." already exist in every folder, and a repeated name would make no new item,
        // so both are drawn again without counting towards the 3000.
        if (name == "." || name == ".." || made.contains(QString::fromLatin1(name)))
            continue;
        if (random() % 20 == 0)
            tree.makeDirectory(name.constData());
        else
            tree.write(name.constData(), {});
        made.insert(QString::fromLatin1(name));
    }

    const ListingSnapshot snapshot = loadFolder(tree.url());
    const QStringList names = namesOf(snapshot);
    // The set comparison finds missing and foreign names but hides repeats; the size comparison
    // after it catches a name listed twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), made);
    EXPECT_EQ(names.size(), made.size());
    for (qsizetype i = 1; i < snapshot.entries.size(); ++i) {
        const DirectoryItem &before = snapshot.entries[i - 1];
        const DirectoryItem &after = snapshot.entries[i];
        // Lower-casing is enough as a stand-alone check of the order because the names are pure
        // ASCII. Names equal under it must still differ exactly, so the second comparison is
        // strict.
        const int byFolding = before.name.toLower().compare(after.name.toLower());
        const bool ordered =
            before.isDirectory != after.isDirectory
                ? before.isDirectory
                : byFolding < 0 || (byFolding == 0 && before.name.compare(after.name) < 0);
        EXPECT_TRUE(ordered) << before.name.toStdString() << " / " << after.name.toStdString();
    }
}

TEST(FolderListing, EntriesDescribeTheItemsThemselvesWithoutFollowingLinks)
{
    const TestTree tree({"folder/"});
    tree.write("file.txt", "hello");
    tree.makeSymlink("link-to-file", "file.txt");
    tree.makeSymlink("link-to-folder", "folder");
    tree.makeSymlink("dangling", "nowhere");
    tree.makeSymlink("looping", "looping");
    // A pipe is neither folder nor link, and loading must not open it for reading, which could
    // block until a writer appears.
    ASSERT_EQ(::mkfifo(tree.path("pipe").constData(), 0644), 0);

    struct Case
    {
        const char *name;
        bool isDirectory;
        bool isSymlink;
        // Folders and links carry no size, while a pipe reports 0; an absent size and a size of
        // zero are different results.
        std::optional<int64_t> size;
    };
    const Case cases[] = {
        {"file.txt", false, false, 5},
        {"folder", true, false, std::nullopt},
        {"link-to-file", false, true, std::nullopt},
        {"link-to-folder", false, true, std::nullopt},
        {"dangling", false, true, std::nullopt},
        {"looping", false, true, std::nullopt},
        {"pipe", false, false, 0},
    };
    const ListingSnapshot snapshot = loadFolder(tree.url());
    ASSERT_FALSE(snapshot.errorMessage);
    // The loop below looks items up by name and would not notice an extra entry, so the count is
    // checked first.
    ASSERT_EQ(snapshot.entries.size(), std::size(cases));
    for (const Case &c : cases) {
        const auto entry = std::ranges::find_if(snapshot.entries, [&](const DirectoryItem &item) {
            return item.name == QString::fromUtf8(c.name);
        });
        ASSERT_NE(entry, snapshot.entries.end()) << c.name;
        EXPECT_EQ(entry->isDirectory, c.isDirectory) << c.name;
        EXPECT_EQ(entry->isSymlink, c.isSymlink) << c.name;
        EXPECT_EQ(entry->size, c.size) << c.name;
        // The dangling and looping links have a date too, which can only come from the link itself
        // since neither leads to an item.
        EXPECT_TRUE(entry->modified.has_value()) << c.name;
    }
}

TEST(FolderListing, ModificationDateKeepsNanoseconds)
{
    const TestTree tree({"stamped"});
    // The first element is the access time and the second the modification time. They differ in
    // both seconds and nanoseconds, so a mix-up or a rounded value shows.
    const timespec times[2] = {{.tv_sec = 1'600'000'000, .tv_nsec = 123'456'789},
                               {.tv_sec = 1'700'000'000, .tv_nsec = 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("stamped").constData(), times, 0), 0);

    const ListingSnapshot snapshot = loadFolder(tree.url());
    ASSERT_EQ(snapshot.entries.size(), 1);
    const Timestamp expected{std::chrono::seconds(1'700'000'000) +
                             std::chrono::nanoseconds(987'654'321)};
    EXPECT_EQ(snapshot.entries[0].modified, expected);
}

TEST(FolderListing, NameThatIsNotUtf8IsListedAndEncodesBackToItsBytes)
{
    const TestTree tree;
    const QByteArray bytes("caf\xE9-\xFF\xFE.bin", 10);
    tree.write(bytes.constData(), "x");

    const ListingSnapshot snapshot = loadFolder(tree.url());
    ASSERT_EQ(snapshot.entries.size(), 1);
    const DirectoryItem &entry = snapshot.entries[0];
    // The bytes are not valid UTF-8, so the text form of the name must hold enough to rebuild them
    // exactly.
    EXPECT_EQ(encodeFileName(entry.name), bytes);
    EXPECT_EQ(entry.size, 1);
    struct stat status{};
    // The listed name, appended to the folder, has to reach the same file on disk; otherwise the
    // item would be visible but no operation could act on it.
    EXPECT_EQ(::lstat(tree.url().appending(entry.name).encodedPath().constData(), &status), 0);
}

TEST(FolderListing, FolderIsListedThroughItsWrittenForms)
{
    const TestTree tree({"real/inside.txt"});
    tree.makeSymlink("alias", "real");
    const QString root = tree.url().path();
    // A link is followed when it is the folder asked for, though links among the entries are not.
    // The last form, "/real/../real/.", must lead to the same contents without being tidied by the
    // caller.
    const QString forms[] = {root + QStringLiteral("/real"), root + QStringLiteral("/real/"),
                             root + QStringLiteral("/alias"),
                             root + QStringLiteral("/real/../real/.")};
    for (const QString &form : forms) {
        const ListingSnapshot snapshot = loadFolder(FileURL::fromPath(form));
        EXPECT_FALSE(snapshot.errorMessage) << form.toStdString();
        EXPECT_EQ(namesOf(snapshot), QStringList{QStringLiteral("inside.txt")})
            << form.toStdString();
    }
}

TEST(FolderListing, FolderThatCannotBeListedGivesTheSystemsReason)
{
    const TestTree tree({"file.txt"});
    struct Case
    {
        FileURL folder;
        int error;
    };
    // The two failures differ: one path leads nowhere, the other exists but is not a folder.
    const Case cases[] = {
        {tree.url("missing"), ENOENT},
        {tree.url("file.txt"), ENOTDIR},
    };
    for (const Case &c : cases) {
        const ListingSnapshot snapshot = loadFolder(c.folder);
        EXPECT_EQ(snapshot.errorMessage, systemErrorDescription(c.error)) << c.error;
        EXPECT_TRUE(snapshot.entries.isEmpty());
        // The volumes and the current volume are filled in even for a folder that doesn't exist,
        // so they must not depend on the listing succeeding.
        EXPECT_NE(rootVolume(snapshot), nullptr);
        EXPECT_TRUE(snapshot.currentVolumePath.has_value());
    }
}

TEST(FolderListing, FolderWithoutReadPermissionGivesTheSystemsReasonAndTheVolumes)
{
    const TestTree tree({"locked/secret.txt"});
    // Mode 0300 gives the owner no read permission and other users nothing, so the listing is
    // refused whichever of them runs the check.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0300), 0);
    const FileURL folder = tree.url("locked");
    const QString expected = systemErrorDescription(EACCES);
    // The conditions are folded into one bool so that the same check can run directly or be passed
    // to runUnprivileged.
    const auto check = [&] {
        const ListingSnapshot snapshot = loadFolder(folder);
        return snapshot.errorMessage == expected && snapshot.entries.isEmpty() &&
               rootVolume(snapshot) != nullptr && snapshot.currentVolumePath.has_value();
    };
    // Root is not held back by permission bits, so under root the check has to run without its
    // privileges to see EACCES.
    EXPECT_TRUE(Testing::isRoot() ? Testing::runUnprivileged(check) : check());
}

TEST(FolderListing, EntriesThatCannotBeExaminedAreListedWithoutDetails)
{
    // Read permission without search permission: the names can be listed, the items not read.
    const TestTree tree({"closed/a.txt", "closed/sub/"});
    tree.write("closed/a.txt", "data");
    ASSERT_EQ(::chmod(tree.path("closed").constData(), 0744), 0);
    const FileURL folder = tree.url("closed");
    const auto check = [&] {
        const ListingSnapshot snapshot = loadFolder(folder);
        // Builds an item with nothing but its name set. The lists are compared as whole items, so
        // any detail that had been filled in would make them differ.
        const auto bare = [](const char *name) {
            DirectoryItem entry;
            entry.name = QString::fromUtf8(name);
            return entry;
        };
        const QList<DirectoryItem> expected = {bare("a.txt"), bare("sub")};
        return !snapshot.errorMessage && snapshot.entries == expected;
    };
    EXPECT_TRUE(Testing::isRoot() ? Testing::runUnprivileged(check) : check());
}

TEST(FolderListing, VolumesAndSearchLocationsListOnlyTheVolumes)
{
    const TestTree tree({"a.txt"});
    // The search would match a.txt with its "*" pattern, yet no entries are expected: loading a
    // search location does not run the search.
    const PanelLocation locations[] = {
        PanelLocation::volumes(),
        PanelLocation::search(SearchListing{tree.url(), QStringLiteral("*"), std::nullopt, {}}),
    };
    for (const PanelLocation &location : locations) {
        const ListingSnapshot snapshot = PanelListing::load(LoadRequest{location}, {});
        EXPECT_TRUE(snapshot.entries.isEmpty());
        EXPECT_FALSE(snapshot.currentVolumePath);
        EXPECT_FALSE(snapshot.errorMessage);
        const VolumeItem *root = rootVolume(snapshot);
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->canEject);
    }
}

TEST(FolderListing, FolderSnapshotNamesTheVolumeThatHoldsIt)
{
    const TestTree tree({"sub/"});
    const ListingSnapshot snapshot = loadFolder(tree.url("sub"));
    ASSERT_TRUE(snapshot.currentVolumePath.has_value());
    const QString path = tree.url("sub").path();
    const QString &volume = *snapshot.currentVolumePath;
    // The added slash stops a volume such as "/mnt" from claiming "/mnt2/x". The root needs its
    // own test because "/" plus a slash gives "//", which begins no ordinary path.
    EXPECT_TRUE(volume == u"/" || path.startsWith(volume + u'/')) << volume.toStdString();
    // The current volume must also be one of the listed ones, matched by id, so that it can be
    // found in the list.
    EXPECT_TRUE(std::ranges::any_of(snapshot.volumes,
                                    [&](const VolumeItem &item) { return item.id == volume; }));
}

TEST(FolderListing, CancelledLoadThrowsInsteadOfReturningASnapshot)
{
    const TestTree tree({"a.txt", "sub/"});
    std::stop_source source;
    // The stop is requested before any load starts, so each kind of location must notice it,
    // including those that read no folder.
    source.request_stop();
    const PanelLocation locations[] = {
        PanelLocation::directory(tree.url()),
        PanelLocation::volumes(),
        PanelLocation::search(SearchListing{tree.url(), QStringLiteral("*"), std::nullopt, {}}),
    };
    for (const PanelLocation &location : locations) {
        EXPECT_THROW((void)PanelListing::load(LoadRequest{location}, source.get_token()),
                     OperationCancelled)
            << static_cast<int>(location.kind());
    }
}

} // namespace
} // namespace Bifold
