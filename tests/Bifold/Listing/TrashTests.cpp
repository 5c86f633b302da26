#include "Bifold/Listing/ItemOperations.h"
#include "DiskActionMessage.h"
#include "TestSupport/TestTree.h"

#include <QByteArray>
#include <QProcess>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
