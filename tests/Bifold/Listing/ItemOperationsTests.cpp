/*
 * Exercises renaming, creating and cancelled trashing on real temporary trees, and the lookup of
 * the built-in folders. Most tests run an operation inside diskActionMessage, which turns its
 * outcome into text, and then read the folder's names back to see what the disk really holds. That
 * second look matters because a refused operation must leave no trace, whether a changed file, a
 * followed link or a leftover temporary name. The built-in folder tests share one configuration
 * file, which their fixture writes and removes.
 */
#include "Bifold/Listing/ItemOperations.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"
#include "DiskActionMessage.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

namespace Bifold {
namespace {

using PanelListing::createDirectory;
using PanelListing::createFile;
using Testing::diskActionMessage;
using Testing::namesIn;
using Testing::pathExists;
using Testing::TestTree;

// A token without a stop source, for the calls that are meant to run to their end.
const std::stop_token noStop;

// Gives the expected message for a name that is taken. It shares its name with the imported disk
// check: a plain literal such as "b.txt" selects this overload, while the calls wrapped in
// EXPECT_TRUE or EXPECT_FALSE use the other one.
QString pathExists(const char *name)
{
    return QStringLiteral("An item named %1 already exists.").arg(QString::fromUtf8(name));
}

// Every name the user types goes through one rule, whichever operation takes it.
TEST(ItemOperations, NameRuleIsTheSameForEveryOperation)
{
    struct Case
    {
        QString typed;
        const char *createdAs; // nullptr when the name is refused
    };
    // Trimming comes before judging, so " .. " is refused as ".." and a name made only of a
    // no-break space and an em space counts as empty. The slash and the null character are refused
    // because a file name on this platform can hold neither; a colon is an ordinary character.
    const Case cases[] = {
        {QStringLiteral("  report.txt  "), "report.txt"},
        {QStringLiteral("\treport.txt\n"), "report.txt"},
        {QStringLiteral("a:b"), "a:b"},
        {QStringLiteral("é ü"), "é ü"},
        {QStringLiteral(".hidden"), ".hidden"},
        {QString(), nullptr},
        {QStringLiteral("   "), nullptr},
        {QStringLiteral("\u00A0\u2003"), nullptr},
        {QStringLiteral("."), nullptr},
        {QStringLiteral(" .. "), nullptr},
        {QStringLiteral("a/b"), nullptr},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), nullptr},
    };
    using Operation = std::function<void(const TestTree &, const QString &)>;
    // The three operations are brought to one shape, a tree and a typed name, so the table runs
    // unchanged against each. Rename needs an item to act on, which is why every tree starts with
    // "original".
    const std::pair<const char *, Operation> operations[] = {
        {"createFile",
         [](const TestTree &tree, const QString &name) { createFile(name, tree.url(), noStop); }},
        {"createDirectory", [](const TestTree &tree,
                               const QString &name) { createDirectory(name, tree.url(), noStop); }},
        {"rename",
         [](const TestTree &tree, const QString &name) {
             PanelListing::rename(tree.url("original"), name, noStop);
         }},
    };
    for (const auto &[operationName, operation] : operations) {
        for (const Case &c : cases) {
            // Each pairing of operation and name gets its own tree, since a file left by one case
            // would make the next report that the name exists.
            const TestTree tree({"original"});
            const QString message = diskActionMessage([&] { operation(tree, c.typed); });
            // Starts from the untouched folder and applies the expected change. For "  report.txt
            // " the create operations should leave "original" and "report.txt", and rename only
            // "report.txt"; a refused name leaves just "original".
            std::set<std::string> expected = {"original"};
            if (c.createdAs != nullptr) {
                EXPECT_EQ(message, QStringLiteral("(no error)"))
                    << operationName << " " << c.typed.toStdString();
                if (std::string(operationName) == "rename")
                    expected.erase("original");
                expected.insert(c.createdAs);
            } else {
                EXPECT_EQ(message, QStringLiteral("Enter a valid name."))
                    << operationName << " " << c.typed.toStdString();
            }
            EXPECT_EQ(namesIn(tree.root()), expected)
                << operationName << " " << c.typed.toStdString();
        }
    }
}

TEST(ItemOperations, EveryOperationStopsAtOnceWhenCancelled)
{
    const TestTree tree({"a.txt"});
    std::stop_source source;
    // The token is already stopped when the operations begin, so they must check it before
    // touching the disk. The names read at the end show that none of them got as far as a change.
    source.request_stop();
    const std::stop_token stop = source.get_token();
    EXPECT_THROW(PanelListing::rename(tree.url("a.txt"), QStringLiteral("b.txt"), stop),
                 OperationCancelled);
    EXPECT_THROW(createDirectory(QStringLiteral("folder"), tree.url(), stop), OperationCancelled);
    EXPECT_THROW(createFile(QStringLiteral("new.txt"), tree.url(), stop), OperationCancelled);
    EXPECT_THROW(PanelListing::trash(tree.url("a.txt"), stop), OperationCancelled);
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"a.txt"}));
}

TEST(ItemOperations, RenameMovesTheItemWithinItsFolder)
{
    const TestTree tree({"dir/inside.txt"});
    tree.write("notes.txt", "hello");
    PanelListing::rename(tree.url("notes.txt"), QStringLiteral("  renamed.txt "), noStop);
    // The trailing slash in the item's URL must not yield an empty last component or move the
    // folder inside itself.
    PanelListing::rename(tree.url("dir/"), QStringLiteral("folder"), noStop);
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"folder", "renamed.txt"}));
    EXPECT_EQ(tree.read("renamed.txt"), QByteArray("hello"));
    EXPECT_TRUE(pathExists(tree.path("folder/inside.txt")));
}

// The typed name is compared after trimming, so " missing.txt " equals the current name and the
// call succeeds. With a different new name the same absent item would fail with ENOENT.
TEST(ItemOperations, RenameToItsOwnNameLeavesTheDiskAlone)
{
    const TestTree tree({});
    // The item need not even exist: nothing on the disk is asked.
    PanelListing::rename(tree.url("missing.txt"), QStringLiteral(" missing.txt "), noStop);
    EXPECT_TRUE(namesIn(tree.root()).empty());
}

TEST(ItemOperations, RenameNeverReplacesAnotherItem)
{
    const TestTree tree({"folder/kept.txt"});
    tree.write("a.txt", "first");
    tree.write("b.txt", "second");
    // A link whose target is missing still occupies its name. An existence check that followed the
    // link would find nothing and let the rename replace it.
    tree.makeSymlink("dangling", "nowhere");

    EXPECT_EQ(diskActionMessage([&] {
                  PanelListing::rename(tree.url("a.txt"), QStringLiteral("b.txt"), noStop);
              }),
              pathExists("b.txt"));
    EXPECT_EQ(diskActionMessage([&] {
                  PanelListing::rename(tree.url("a.txt"), QStringLiteral("folder"), noStop);
              }),
              pathExists("folder"));
    EXPECT_EQ(diskActionMessage([&] {
                  PanelListing::rename(tree.url("a.txt"), QStringLiteral("dangling"), noStop);
              }),
              pathExists("dangling"));

    // All four names and both contents are checked after the three refusals, because a plain
    // rename call replaces an existing file without complaint.
    EXPECT_EQ(namesIn(tree.root()),
              std::set<std::string>({"a.txt", "b.txt", "dangling", "folder"}));
    EXPECT_EQ(tree.read("a.txt"), QByteArray("first"));
    EXPECT_EQ(tree.read("b.txt"), QByteArray("second"));
    EXPECT_TRUE(pathExists(tree.path("folder/kept.txt")));
    EXPECT_FALSE(pathExists(tree.path("nowhere")));
}

// Two names of one file look like a change of letter case on a file system that ignores case:
// the detour through a hidden name must fail cleanly and put the item back under its own name.
TEST(ItemOperations, RenameOntoAnotherNameOfTheSameFileKeepsBothNames)
{
    const TestTree tree({});
    tree.write("a.txt", "shared");
    // Both names now lead to one file, so comparing file identity alone can't tell this from a
    // change of letter case. A plain POSIX rename between two such names reports success and does
    // nothing, which would wrongly look like a finished rename.
    ASSERT_EQ(::link(tree.path("a.txt").constData(), tree.path("b.txt").constData()), 0);

    EXPECT_EQ(diskActionMessage([&] {
                  PanelListing::rename(tree.url("a.txt"), QStringLiteral("b.txt"), noStop);
              }),
              pathExists("b.txt"));
    // An exact match of the set also proves that no hidden intermediate name was left behind.
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"a.txt", "b.txt"}));
    EXPECT_EQ(tree.read("a.txt"), QByteArray("shared"));
}

TEST(ItemOperations, RenameKeepsTheExactBytesOfNames)
{
    const TestTree tree({});
    // Here the accented letter is the single byte E9, which is not valid UTF-8. The new name typed
    // below is stored as the two bytes C3 A9, so the names look alike to a reader but are
    // different on disk.
    tree.write("caf\xE9", "latin-1 name");
    const FileURL item = tree.url("caf\xE9");
    PanelListing::rename(item, QStringLiteral("café"), noStop);
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"café"}));
    // And back to the undecodable name, given as the listing shows it.
    PanelListing::rename(tree.url("café"), item.lastPathComponent(), noStop);
    // The text taken from the old URL has to encode to E9 again, not to a replacement character or
    // to the UTF-8 form.
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"caf\xE9"}));
}

TEST(ItemOperations, RenameFailuresCarryTheSystemsError)
{
    const TestTree tree({"locked/a.txt"});
    EXPECT_EQ(diskActionMessage([&] {
                  PanelListing::rename(tree.url("missing.txt"), QStringLiteral("b.txt"), noStop);
              }),
              systemErrorDescription(ENOENT));

    // The ENOENT check above has already run by this point; only the permission part is skipped.
    if (!Testing::isRoot())
        GTEST_SKIP() << "permission cases need root to drop privileges";
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0777), 0);
    ASSERT_EQ(::chown(tree.path("locked/a.txt").constData(), 65534, 65534), 0);
    // Renaming changes the folder's entries, so what counts is write permission on the folder.
    // Mode 0555 withholds it, whoever owns the file inside.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0555), 0);
    const FileURL item = tree.url("locked/a.txt");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        return diskActionMessage([&] {
                   PanelListing::rename(item, QStringLiteral("b.txt"), noStop);
               }) == systemErrorDescription(EACCES);
    }));
    // The names are read back outside the unprivileged call, to confirm that the failed rename
    // left the item under its old name.
    EXPECT_EQ(namesIn(tree.path("locked")), std::set<std::string>({"a.txt"}));
}

TEST(ItemOperations, CreateDirectoryMakesOneEmptyFolder)
{
    const TestTree tree({"taken/", "file"});
    tree.makeSymlink("dangling", "target");
    createDirectory(QStringLiteral(" New Folder "), tree.url(), noStop);
    struct stat status{};
    // lstat looks at the item itself, so a link to a folder would not pass as a new folder.
    ASSERT_EQ(::lstat(tree.path("New Folder").constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(namesIn(tree.path("New Folder")).empty());

    struct Case
    {
        const char *name;
        QString message;
    };
    // Whatever holds the name, be it a folder, a file or a link to nothing, the answer is the same
    // message.
    const Case cases[] = {
        {"taken", pathExists("taken")},
        {"file", pathExists("file")},
        {"dangling", pathExists("dangling")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(diskActionMessage(
                      [&] { createDirectory(QString::fromUtf8(c.name), tree.url(), noStop); }),
                  c.message)
            << c.name;
    // No intermediate folders are made.
    EXPECT_EQ(diskActionMessage(
                  [&] { createDirectory(QStringLiteral("inner"), tree.url("missing"), noStop); }),
              systemErrorDescription(ENOENT));
    // Neither "missing" nor "inner" may appear here, which shows that the failed call made no part
    // of the path.
    EXPECT_EQ(namesIn(tree.root()),
              std::set<std::string>({"New Folder", "dangling", "file", "taken"}));
}

TEST(ItemOperations, CreateFileMakesAnEmptyFileAndNeverWritesThroughALink)
{
    const TestTree tree({"taken/"});
    tree.write("notes.txt", "keep me");
    // Opening this link with plain creation flags would make elsewhere.txt through it. The name
    // has to be refused instead, and the target checked below must still be absent.
    tree.makeSymlink("dangling.txt", "elsewhere.txt");

    createFile(QStringLiteral("new.txt "), tree.url(), noStop);
    struct stat status{};
    ASSERT_EQ(::lstat(tree.path("new.txt").constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_size, 0);

    EXPECT_EQ(
        diskActionMessage([&] { createFile(QStringLiteral("notes.txt"), tree.url(), noStop); }),
        pathExists("notes.txt"));
    // The old text must survive, since creating over an existing file could easily empty it.
    EXPECT_EQ(tree.read("notes.txt"), QByteArray("keep me"));
    EXPECT_EQ(diskActionMessage([&] { createFile(QStringLiteral("taken"), tree.url(), noStop); }),
              pathExists("taken"));
    EXPECT_EQ(
        diskActionMessage([&] { createFile(QStringLiteral("dangling.txt"), tree.url(), noStop); }),
        pathExists("dangling.txt"));
    EXPECT_FALSE(pathExists(tree.path("elsewhere.txt")));
    // A missing parent folder gives the general message here, whereas createDirectory passes on
    // the system's ENOENT text.
    EXPECT_EQ(diskActionMessage(
                  [&] { createFile(QStringLiteral("new.txt"), tree.url("missing"), noStop); }),
              QStringLiteral("The file could not be created."));
}

TEST(ItemOperations, CreateInAFolderWithoutWritePermissionFails)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "permission cases need root to drop privileges";
    const TestTree tree({"readonly/"});
    ASSERT_EQ(::chmod(tree.path("readonly").constData(), 0555), 0);
    const FileURL folder = tree.url("readonly");
    // Both operations are refused for the same reason but report it differently: createFile with
    // its fixed sentence, createDirectory with the system's text for EACCES.
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        return diskActionMessage([&] { createFile(QStringLiteral("a.txt"), folder, noStop); }) ==
                   QStringLiteral("The file could not be created.") &&
               diskActionMessage([&] { createDirectory(QStringLiteral("a"), folder, noStop); }) ==
                   systemErrorDescription(EACCES);
    }));
    EXPECT_TRUE(namesIn(tree.path("readonly")).empty());
}

// Fixture that controls the user-dirs.dirs file read by builtInFolders. A test that writes nothing
// sees the fallbacks; one that writes sees its own contents.
class BuiltInFolders : public testing::Test
{
protected:
    // Removing the file after each test keeps the fallback test independent of the order in which
    // tests run. The result is ignored because a test need not have written the file.
    void TearDown() override { ::unlink(userDirsPath().constData()); }

    // Takes the folder from the environment at each call, so XDG_CONFIG_HOME must be set before
    // the tests run; an empty value would point at the root folder.
    static QByteArray userDirsPath() { return qgetenv("XDG_CONFIG_HOME") + "/user-dirs.dirs"; }

    // Replaces the whole file: truncation drops any entries left from an earlier, longer version.
    // The ASSERT macros return from this helper only and not from the calling test, which is also
    // why it must return void.
    static void writeUserDirs(const QByteArray &contents)
    {
        const int fd = ::open(userDirsPath().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, contents.constData(), static_cast<size_t>(contents.size())),
                  contents.size());
        ::close(fd);
    }

    // Keeps just the paths, in the order builtInFolders gives them: home, documents, downloads,
    // desktop.
    static QList<QString> paths()
    {
        QList<QString> result;
        for (const BuiltInFolder &folder : PanelListing::builtInFolders())
            result.append(folder.url.path());
        return result;
    }
};

TEST_F(BuiltInFolders, FallBackToFoldersInHome)
{
    const QString home = Testing::testHome();
    const QList<BuiltInFolder> expected = {
        {QStringLiteral("home"), QStringLiteral("Home"), FileURL::fromPath(home)},
        {QStringLiteral("documents"), QStringLiteral("Documents"),
         FileURL::fromPath(home + QStringLiteral("/Documents"))},
        {QStringLiteral("downloads"), QStringLiteral("Downloads"),
         FileURL::fromPath(home + QStringLiteral("/Downloads"))},
        {QStringLiteral("desktop"), QStringLiteral("Desktop"),
         FileURL::fromPath(home + QStringLiteral("/Desktop"))},
    };
    // No file has been written, so each folder falls back to its English name under the home
    // folder. The comparison covers the whole items and their order.
    EXPECT_EQ(PanelListing::builtInFolders(), expected);
}

TEST_F(BuiltInFolders, FollowTheUserDirectoriesFileAsItChanges)
{
    const QString home = Testing::testHome();
    writeUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"/srv/shared docs/\"\n"
                  "XDG_DOCUMENTS_DIR_OLD=\"/not/this\"\n"
                  "  XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Downloads\\\"\"\n"
                  "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    // The order is fixed and does not follow the file. The documents path loses its trailing
    // slash, the indented download line counts and its escaped quotes become plain ones. The
    // comment, the music entry and the key that merely begins with XDG_DOCUMENTS_DIR have no
    // effect.
    EXPECT_EQ(paths(), QList<QString>({home, QStringLiteral("/srv/shared docs"),
                                       home + QStringLiteral("/My \"Downloads\""),
                                       home + QStringLiteral("/Schreibtisch")}));

    // Read again on every call; a value that is neither $HOME-based nor absolute is ignored.
    writeUserDirs("XDG_DESKTOP_DIR=\"Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n");
    // Documents returns to its fallback because the new file doesn't mention it, so nothing is
    // remembered from the earlier read. The relative "Desktop" value falls back as well, and
    // "$HOME" alone makes the home folder itself the download folder.
    EXPECT_EQ(paths(), QList<QString>({home, home + QStringLiteral("/Documents"), home,
                                       home + QStringLiteral("/Desktop")}));
}

} // namespace
} // namespace Bifold
