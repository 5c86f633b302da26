#include "Bifold/Listing/ItemOperations.h"
#include "DiskActionMessage.h"
#include "TestSupport/TestTree.h"

#include <QByteArray>
#include <QProcess>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace Bifold {
namespace {

using Testing::pathExists;
using Testing::readFile;
using Testing::TestTree;

const std::stop_token noStop;

// The home trash of the test process: every test process has its own XDG_DATA_HOME.
QByteArray homeTrash()
{
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

// What trash-cli, a tool that reads the trash folders itself, lists: "DATE TIME PATH" lines.
QByteArray trashList()
{
    QProcess process;
    process.start(QStringLiteral("trash-list"), {});
    if (!process.waitForFinished(30000))
        return "trash-list did not finish";
    return process.readAllStandardOutput();
}

// Items on the home's file system go to the home trash, each with an info file that other
// tools read to list and restore it.
TEST(Trash, MovesItemsToTheHomeTrashWithInfoOthersCanRead)
{
    struct Case
    {
        QByteArray name;
        QByteArray escapedPath; // after the tree's root
    };
    const Case cases[] = {
        {"notes.txt", "/notes.txt"},
        {"with space.txt", "/with%20space.txt"},
        {"caf\xE9", "/caf%E9"},
        {"folder", "/folder"},
    };
    const TestTree tree({"folder/inside.txt", "kept.txt"});
    for (const Case &c : cases) {
        if (c.name != "folder")
            tree.write(c.name.constData(), "contents of " + c.name);
        PanelListing::trash(tree.url(c.name.constData()), noStop);

        EXPECT_FALSE(pathExists(tree.path(c.name.constData()))) << c.name.constData();
        const QByteArray trashed = homeTrash() + "/files/" + c.name;
        EXPECT_TRUE(pathExists(trashed)) << c.name.constData();
        if (c.name == "folder")
            EXPECT_TRUE(pathExists(trashed + "/inside.txt"));
        else
            EXPECT_EQ(readFile(trashed), "contents of " + c.name);

        const QByteArray info = readFile(homeTrash() + "/info/" + c.name + ".trashinfo");
        EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.constData();
        EXPECT_TRUE(info.contains("\nPath=" + tree.root() + c.escapedPath + "\n"))
            << info.constData();
        EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.constData();
    }
    EXPECT_TRUE(pathExists(tree.path("kept.txt")));

    const QByteArray listed = trashList();
    EXPECT_TRUE(listed.contains(" " + tree.root() + "/with space.txt\n")) << listed.constData();
    EXPECT_TRUE(listed.contains(" " + tree.root() + "/notes.txt\n")) << listed.constData();
    EXPECT_TRUE(listed.contains(" " + tree.root() + "/folder\n")) << listed.constData();
}

// A name of up to 255 bytes leaves no room for NAME.trashinfo: the entry gets a shorter name in
// the trash, and its info file the whole original path.
TEST(Trash, ANameTooLongForItsInfoFileIsTrashedUnderAShortNameAndListedUnderItsOwn)
{
    const TestTree tree({});
    // 255 bytes, most of them in two-byte characters, so the short name is cut between two.
    QByteArray name = "long-";
    for (int i = 0; i < 123; ++i)
        name += "\xC3\xA9";
    name += "-end";
    ASSERT_EQ(name.size(), 255);
    tree.write(name.constData(), "long contents");
    const std::set<std::string> before = Testing::namesIn(homeTrash() + "/files");

    PanelListing::trash(tree.url(name.constData()), noStop);
    EXPECT_FALSE(pathExists(tree.path(name.constData())));
    std::set<std::string> added = Testing::namesIn(homeTrash() + "/files");
    for (const std::string &old : before)
        added.erase(old);
    ASSERT_EQ(added.size(), 1U);
    const QByteArray entry = QByteArray::fromStdString(*added.begin());
    EXPECT_LE(entry.size() + 10, 255);
    EXPECT_TRUE(QString::fromUtf8(entry).startsWith(u"long-\u00E9"));
    EXPECT_EQ(readFile(homeTrash() + "/files/" + entry), "long contents");
    const QByteArray info = readFile(homeTrash() + "/info/" + entry + ".trashinfo");
    EXPECT_TRUE(info.contains("\nPath=" + tree.root() + '/' + name.toPercentEncoding() + "\n"))
        << info.constData();
    EXPECT_FALSE(
        Testing::namesIn(homeTrash() + "/info").contains(entry.toStdString() + ".trashinfo.tmp"));

    const QByteArray listed = trashList();
    EXPECT_TRUE(listed.contains(" " + tree.root() + '/' + name + "\n")) << listed.constData();
    // trash-cli puts it back under its own name.
    QProcess restore;
    restore.start(QStringLiteral("trash-restore"), {QString::fromUtf8(tree.root())});
    restore.write("0\n");
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished(30000));
    EXPECT_EQ(readFile(tree.path(name.constData())), "long contents")
        << restore.readAllStandardOutput().constData()
        << restore.readAllStandardError().constData();
}

TEST(Trash, WithoutATrashTheItemStaysWhereItIs)
{
    // GIO keeps no trash on system-internal mounts such as /dev/shm.
    char pattern[] = "/dev/shm/bifold-trash-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/shm here";
    ::close(fd);
    const QByteArray path(pattern);

    const QString message = Testing::diskActionMessage(
        [&] { PanelListing::trash(FileURL::fromEncodedPath(path.toStdString()), noStop); });
    EXPECT_TRUE(pathExists(path));
    ::unlink(path.constData());
    EXPECT_NE(message, QStringLiteral("(no error)"));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(pathExists(homeTrash() + "/files/" + path.mid(path.lastIndexOf('/') + 1)));
}

TEST(Trash, ALongNameThatNoTrashTakesKeepsItsNameAndPlace)
{
    char pattern[] = "/dev/shm/bifold-trash-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no /dev/shm here";
    const QByteArray folder(pattern);
    const QByteArray path = folder + '/' + QByteArray(255, 'n');
    ::close(::open(path.constData(), O_WRONLY | O_CREAT, 0644));

    const QString message = Testing::diskActionMessage(
        [&] { PanelListing::trash(FileURL::fromEncodedPath(path.toStdString()), noStop); });
    EXPECT_NE(message, QStringLiteral("(no error)"));
    EXPECT_EQ(Testing::namesIn(folder), std::set<std::string>{std::string(255, 'n')});
    ::unlink(path.constData());
    ::rmdir(folder.constData());
}

TEST(Trash, AMissingItemIsAnError)
{
    const TestTree tree({});
    const QString message =
        Testing::diskActionMessage([&] { PanelListing::trash(tree.url("missing.txt"), noStop); });
    EXPECT_NE(message, QStringLiteral("(no error)"));
    EXPECT_FALSE(message.isEmpty());
}

} // namespace
} // namespace Bifold
