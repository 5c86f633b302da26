#include "Bifold/Dependency/WorkspaceClient.h"

#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <QFileSystemWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

namespace Bifold {
namespace {

using Testing::pathExists;
using Testing::TestTree;

// A folder with a stand-in terminal that writes its working directory and its argument count
// into a record file beside itself, and PATH pointing at it first.
class StandInTerminal
{
public:
    StandInTerminal()
        : m_tree({"bin/"})
    {
        m_tree.write("bin/x-terminal-emulator", "#!/bin/sh\n"
                                                "{ pwd -P; echo \"$#\"; } > '" +
                                                    m_tree.path("bin/record.part") + "' && mv '" +
                                                    m_tree.path("bin/record.part") + "' '" +
                                                    m_tree.path("bin/record") + "'\n");
        ::chmod(m_tree.path("bin/x-terminal-emulator").constData(), 0755);
        setenv("PATH", (m_tree.path("bin") + ":/usr/bin:/bin").constData(), 1);
    }

    // The record's lines once the stand-in has written it.
    [[nodiscard]] QList<QByteArray> waitForRecord() const
    {
        QFileSystemWatcher watcher({QString::fromUtf8(m_tree.path("bin"))});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
        while (!pathExists(m_tree.path("bin/record"))) {
            if (!changed.wait(10000))
                return {};
        }
        return m_tree.read("bin/record").split('\n');
    }

private:
    TestTree m_tree;
};

TEST(OpenInTerminal, AnswersFalseWhenTheTerminalCannotBeStarted)
{
    const TestTree tree({"folder/", "empty-bin/"});
    const WorkspaceClient client = WorkspaceClient::live();

    setenv("PATH", tree.path("empty-bin").constData(), 1);
    EXPECT_FALSE(Testing::await(client.openInTerminal(tree.url("folder"))));

    const StandInTerminal terminal;
    EXPECT_FALSE(Testing::await(client.openInTerminal(tree.url("missing"))));
}

TEST(OpenInTerminal, StartsTheTerminalDetachedInTheFolderWithoutRunningItsName)
{
    const char *const name = "a b;$(touch x)'`touch y`'\xff";
    const TestTree tree({});
    tree.makeDirectory(name);
    const StandInTerminal terminal;

    EXPECT_TRUE(Testing::await(WorkspaceClient::live().openInTerminal(tree.url(name))));
    const QList<QByteArray> record = terminal.waitForRecord();
    ASSERT_GE(record.size(), 2);
    EXPECT_EQ(record[0], tree.path(name));
    EXPECT_EQ(record[1], QByteArray("0")) << "the terminal got arguments";
    for (const char *created : {"x", "y"}) {
        EXPECT_FALSE(pathExists(tree.path(name) + '/' + created));
        EXPECT_FALSE(pathExists(tree.path(created)));
        EXPECT_FALSE(pathExists(created));
    }
    // The terminal is no child of ours: nothing is left to reap.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ApplicationName, NamesAnApplicationByItsDesktopEntryOrElseByItsFileName)
{
    const TestTree tree({});
    tree.write("editor.desktop", "[Desktop Entry]\nType=Application\nName=Text Editor\n"
                                 "Exec=true\n");
    tree.write("broken.desktop", "not a desktop entry");
    const WorkspaceClient client = WorkspaceClient::live();
    EXPECT_EQ(client.applicationName(tree.url("editor.desktop")), QStringLiteral("Text Editor"));
    EXPECT_EQ(client.applicationName(tree.url("broken.desktop")), QStringLiteral("broken"));
    EXPECT_EQ(client.applicationName(tree.url("missing.desktop")), QStringLiteral("missing"));
}

} // namespace
} // namespace Bifold
