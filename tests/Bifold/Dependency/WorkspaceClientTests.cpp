/*
 * Exercises WorkspaceClient mostly through its live value, which starts real processes. A fake
 * terminal and generated desktop entries write what they received into files, and the tests wait
 * for those files with file system watchers because the processes run on their own. The tests
 * change state outside their temporary trees: the PATH of the process, the user's applications
 * folder and the list of default applications. The last test covers the preview and test values,
 * which are checked by their answers and reported names.
 */
#include "Bifold/Dependency/WorkspaceClient.h"

#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestTree.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QStandardPaths>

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
        // The script writes to record.part and then renames it within the same folder, so once
        // "record" exists it is complete. Started in /t/folder without arguments, it holds the
        // lines "/t/folder" and "0".
        m_tree.write("bin/x-terminal-emulator", "#!/bin/sh\n"
                                                "{ pwd -P; echo \"$#\"; } > '" +
                                                    m_tree.path("bin/record.part") + "' && mv '" +
                                                    m_tree.path("bin/record.part") + "' '" +
                                                    m_tree.path("bin/record") + "'\n");
        ::chmod(m_tree.path("bin/x-terminal-emulator").constData(), 0755);
        // The system folders stay on PATH because the script needs mv. The setting applies to the
        // whole process and outlasts this object, so a test that depends on PATH has to set it
        // itself.
        setenv("PATH", (m_tree.path("bin") + ":/usr/bin:/bin").constData(), 1);
    }

    // The record's lines once the stand-in has written it.
    [[nodiscard]] QList<QByteArray> waitForRecord() const
    {
        // Watching starts before the first look for the record, so one that appears in between
        // still wakes the wait.
        QFileSystemWatcher watcher({QString::fromUtf8(m_tree.path("bin"))});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
        // The folder also changes when record.part is created, so a wake-up proves nothing and the
        // path is checked again. After 10 s without a change the result is an empty list, which
        // the caller has to check before indexing.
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

    // PATH names nothing but an empty folder, so no terminal can be found, although the folder to
    // open exists.
    setenv("PATH", tree.path("empty-bin").constData(), 1);
    EXPECT_FALSE(Testing::await(client.openInTerminal(tree.url("folder"))));

    // Now a terminal can be found, which leaves the missing folder as the reason for the second
    // false.
    const StandInTerminal terminal;
    EXPECT_FALSE(Testing::await(client.openInTerminal(tree.url("missing"))));
}

TEST(OpenInTerminal, StartsTheTerminalDetachedInTheFolderWithoutRunningItsName)
{
    // Mixes a space, shell syntax that would create x and y if it were evaluated, and a byte that
    // is not valid UTF-8, so both shell quoting and lossy text conversion would show.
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
        // Looks for files made by the name in three places: the opened folder, the tree's root and
        // the working directory of the test itself.
        EXPECT_FALSE(pathExists(tree.path(name) + '/' + created));
        EXPECT_FALSE(pathExists(tree.path(created)));
        EXPECT_FALSE(pathExists(created));
    }
    // The terminal is no child of ours: nothing is left to reap.
    int status = 0;
    // With no children waitpid gives -1 and ECHILD. A terminal still running as a child would give
    // 0, and one that had ended its process id.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ApplicationName, NamesAnApplicationByItsDesktopEntryOrElseByItsFileName)
{
    const TestTree tree({});
    // The entry's name differs from its file name, so "Text Editor" can only come from the file's
    // content; the two files below fall back to the name without its suffix.
    tree.write("editor.desktop", "[Desktop Entry]\nType=Application\nName=Text Editor\n"
                                 "Exec=true\n");
    tree.write("broken.desktop", "not a desktop entry");
    const WorkspaceClient client = WorkspaceClient::live();
    EXPECT_EQ(client.applicationName(tree.url("editor.desktop")), QStringLiteral("Text Editor"));
    EXPECT_EQ(client.applicationName(tree.url("broken.desktop")), QStringLiteral("broken"));
    EXPECT_EQ(client.applicationName(tree.url("missing.desktop")), QStringLiteral("missing"));
}

// Waits until the file at the path holds the expected bytes, waking on changes of the file and
// its folder; false after 10 s without a change.
bool waitForContents(const QByteArray &path, const QByteArray &expected)
{
    const QString folder = QString::fromUtf8(path.left(path.lastIndexOf('/')));
    QFileSystemWatcher watcher({folder});
    QSignalSpy folderChanged(&watcher, &QFileSystemWatcher::directoryChanged);
    QSignalSpy fileChanged(&watcher, &QFileSystemWatcher::fileChanged);
    for (;;) {
        // A file cannot be watched before it exists, so the folder is watched first and the file
        // is added once it appears.
        if (pathExists(path) && watcher.files().isEmpty()) {
            watcher.addPath(QString::fromUtf8(path));
            continue; // the file may have been written before it was watched
        }
        if (Testing::readFile(path) == expected)
            return true;
        folderChanged.clear();
        fileChanged.clear();
        QSignalSpy *const spies[] = {&folderChanged, &fileChanged};
        // Waits on the folder until the file is watched and on the file afterwards. Each wait gets
        // its own 10 s, so the total can be longer while changes keep coming.
        if (!spies[watcher.files().isEmpty() ? 0 : 1]->wait(10000))
            return false;
    }
}

// A desktop entry that writes the path it is given into `out`.
QByteArray writingEntry(const QByteArray &out, const char *type = "Application")
{
    // In the shell command "sh" becomes $0 and the file becomes $1, quoted so that spaces survive;
    // printf adds no newline, so the output equals the path exactly. The output path itself is
    // unquoted and must be free of spaces and shell characters.
    return QByteArray("[Desktop Entry]\nType=") + type +
           "\nName=Writer\nExec=/bin/sh -c 'printf %s \"$1\" > " + out + "' sh %f\n";
}

QByteArray applicationsFolder()
{
    const QByteArray folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toUtf8() +
        "/applications";
    QDir().mkpath(QString::fromUtf8(folder));
    return folder;
}

TEST(OpenWith, RunsOnlyTrustedApplicationEntriesAndHandsThemTheFileByteForByte)
{
    const QByteArray name = "a b\xff.txt";
    const TestTree files({});
    files.write(name.constData(), "text");
    // Built from raw bytes, since a trip through QString would not preserve the 0xff in the name.
    const FileURL file = FileURL::fromEncodedPath((files.root() + '/' + name).toStdString());
    const TestTree desktop({}, applicationsFolder().constData());
    const TestTree downloads({});
    const TestTree output({});

    // The type has three forms: text writes an entry of that type, null writes a file without an
    // entry header, and an empty string writes no file at all.
    struct Case
    {
        const char *name;
        const TestTree &folder;
        const char *type; // none: a file that is no desktop entry
        mode_t mode;
        bool runs;
    };
    // An Application entry runs if it lies in the applications folder, even with mode 0644, or if
    // it is executable elsewhere; the first three rows show this. The executable bit does not help
    // a Link or a broken file.
    const Case cases[] = {
        {"in-data-home", desktop, "Application", 0644, true},
        {"downloaded", downloads, "Application", 0644, false},
        {"downloaded-executable", downloads, "Application", 0755, true},
        {"link", desktop, "Link", 0755, false},
        {"broken", desktop, nullptr, 0755, false},
        {"missing", desktop, "", 0, false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // A separate output file for this case, so a file found later tells which entry ran.
        const QByteArray out = output.path(entry.name);
        const QByteArray path = entry.folder.path(entry.name) + ".desktop";
        if (entry.type == nullptr)
            entry.folder.write((QByteArray(entry.name) + ".desktop").constData(), "Exec=true\n");
        else if (*entry.type != 0)
            entry.folder.write((QByteArray(entry.name) + ".desktop").constData(),
                               writingEntry(out, entry.type));
        ::chmod(path.constData(), entry.mode);

        const bool opened = Testing::await(
            WorkspaceClient::live().openWith(file, FileURL::fromEncodedPath(path.toStdString())));
        EXPECT_EQ(opened, entry.runs);
        if (entry.runs)
            EXPECT_TRUE(waitForContents(out, files.root() + '/' + name));
    }

    // A link from the application folder to a downloaded entry is judged where it leads.
    desktop.makeSymlink("forwarded.desktop", downloads.path("downloaded.desktop").constData());
    // The target has mode 0644 and lies outside the applications folder, so it is refused even
    // though the link lies inside. If it ran, it would write the output of the "downloaded" case,
    // which the loop below checks.
    EXPECT_FALSE(
        Testing::await(WorkspaceClient::live().openWith(file, desktop.url("forwarded.desktop"))));

    // Checked only after the other cases, because a process started by mistake could write its
    // file after openWith had already returned.
    for (const Case &entry : cases) {
        if (!entry.runs)
            EXPECT_FALSE(pathExists(output.path(entry.name))) << entry.name << " ran";
    }
}

TEST(Open, OpensTheFileWithTheDefaultApplicationOfItsType)
{
    const TestTree files({});
    files.write("a b\xff.txt", "text");
    const TestTree output({});
    const TestTree desktop({}, applicationsFolder().constData());
    desktop.write("writer.desktop", writingEntry(output.path("out")) + "MimeType=text/plain;\n");
    const QByteArray config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    // The ID is the path below the applications folder with "-" in place of "/". For the folder
    // /d/applications (15 characters) and the tree /d/applications/t1, mid(16) gives "t1" and the
    // ID is "t1-writer.desktop".
    const QByteArray entryID =
        desktop.root().mid(applicationsFolder().size() + 1) + "-writer.desktop";
    QFile associations(QString::fromUtf8(config + "/mimeapps.list"));
    ASSERT_TRUE(associations.open(QIODevice::WriteOnly));
    associations.write("[Default Applications]\ntext/plain=" + entryID + "\n");
    // Closing flushes the buffered text, so the association is on disk before the client looks it
    // up.
    associations.close();

    const WorkspaceClient client = WorkspaceClient::live();
    EXPECT_TRUE(Testing::await(client.open(files.url("a b\xff.txt"))));
    EXPECT_TRUE(waitForContents(output.path("out"), files.path("a b\xff.txt")));
    EXPECT_FALSE(Testing::await(client.open(files.url("missing.txt"))));
}

TEST(WorkspaceClientValues, PreviewOpensEverythingAndTestReportsEachUse)
{
    const FileURL file = FileURL::fromPath(QStringLiteral("/tmp/a.txt"));
    const FileURL application =
        FileURL::fromPath(QStringLiteral("/usr/share/applications/x.desktop"));
    const WorkspaceClient preview = WorkspaceClient::preview();
    EXPECT_TRUE(Testing::await(preview.open(file)));
    EXPECT_TRUE(Testing::await(preview.openWith(file, application)));

    const Testing::IssueCapture capture;
    const WorkspaceClient test = WorkspaceClient::test();
    EXPECT_FALSE(Testing::await(test.open(file)));
    EXPECT_FALSE(Testing::await(test.openWith(file, application)));
    EXPECT_EQ(capture.messages(), (QStringList{QStringLiteral("WorkspaceClient.open"),
                                               QStringLiteral("WorkspaceClient.openWith")}));
}

} // namespace
} // namespace Bifold
