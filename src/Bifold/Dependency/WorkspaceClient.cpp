#include "WorkspaceClient.h"

#include "Bifold/Dependency/ApplicationLaunch.h"
#include "Bifold/Support/ApplicationInfo.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/UniqueFd.h"
#include "Bifold/Support/Worker.h"

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Bifold {

namespace {

constexpr char terminalProgram[] = "x-terminal-emulator";

// The program's path found on PATH the way a shell looks it up; empty when there is none.
// Empty entries (the current folder) are not searched.
QByteArray findOnPath(const QByteArray &name)
{
    const char *variable = std::getenv("PATH");
    const QByteArray path =
        variable != nullptr ? QByteArray(variable) : QByteArray("/usr/bin:/bin");
    for (const QByteArray &directory : path.split(':')) {
        if (directory.isEmpty())
            continue;
        const QByteArray candidate = directory + '/' + name;
        struct stat status = {};
        if (::stat(candidate.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts program with no arguments in workingDirectory (its exact bytes), detached from this
// process: the intermediate child starts a new session and exits at once, so the terminal is
// neither our child nor in our session. No shell is involved and the folder's path is never
// part of a command line, so no name can change what runs. True once the program has replaced
// the grandchild; false when the folder could not be entered or the program not executed.
bool startDetached(const QByteArray &program, const QByteArray &workingDirectory)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    char *const arguments[] = {const_cast<char *>(terminalProgram), nullptr};

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on: other threads of the parent may have
        // held locks at the moment of the fork.
        ::close(ends[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            if (::chdir(workingDirectory.constData()) == 0)
                ::execve(program.constData(), arguments, environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(ends[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(ends[1], &error, sizeof error);
        }
        ::_exit(0);
    }

    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes without a byte when execve succeeds (close-on-exec) and carries the
    // errno of the failed step otherwise.
    int error = 0;
    ssize_t received = 0;
    do {
        received = ::read(readEnd.get(), &error, sizeof error);
    } while (received < 0 && errno == EINTR);
    return received == 0;
}

bool openFolderInTerminal(const FileURL &folder)
{
    const QByteArray program = findOnPath(terminalProgram);
    if (program.isEmpty())
        return false;
    return startDetached(program, folder.encodedPath());
}

} // namespace

WorkspaceClient WorkspaceClient::live()
{
    WorkspaceClient client;
    client.open = [](FileURL file) -> QCoro::Task<bool> {
        QByteArray uri = file.toQUrl().toEncoded();
        co_return co_await runOnWorker(
            [uri = std::move(uri)] { return launchDefaultApplication(uri); });
    };
    client.openWith = [](FileURL file, FileURL application) -> QCoro::Task<bool> {
        QByteArray uri = file.toQUrl().toEncoded();
        QByteArray entry = application.encodedPath();
        co_return co_await runOnWorker([uri = std::move(uri), entry = std::move(entry)] {
            return launchDesktopEntry(entry, uri);
        });
    };
    client.openInTerminal = [](FileURL folder) -> QCoro::Task<bool> {
        co_return openFolderInTerminal(folder);
    };
    client.applicationName = [](const FileURL &application) {
        return applicationDisplayName(application.encodedPath());
    };
    return client;
}

WorkspaceClient WorkspaceClient::preview()
{
    WorkspaceClient client;
    client.open = [](FileURL) -> QCoro::Task<bool> { co_return true; };
    client.openWith = [](FileURL, FileURL) -> QCoro::Task<bool> { co_return true; };
    client.openInTerminal = [](FileURL) -> QCoro::Task<bool> { co_return true; };
    client.applicationName = [](const FileURL &application) {
        QString name = application.lastPathComponent();
        if (name.endsWith(QStringLiteral(".desktop")))
            name.chop(8);
        return name;
    };
    return client;
}

WorkspaceClient WorkspaceClient::test()
{
    WorkspaceClient client;
    client.open = [](FileURL) -> QCoro::Task<bool> {
        reportIssue(QStringLiteral("WorkspaceClient.open"));
        co_return false;
    };
    client.openWith = [](FileURL, FileURL) -> QCoro::Task<bool> {
        reportIssue(QStringLiteral("WorkspaceClient.openWith"));
        co_return false;
    };
    client.openInTerminal = [](FileURL) -> QCoro::Task<bool> {
        reportIssue(QStringLiteral("WorkspaceClient.openInTerminal"));
        co_return false;
    };
    client.applicationName = [](const FileURL &) {
        reportIssue(QStringLiteral("WorkspaceClient.applicationName"));
        return QString();
    };
    return client;
}

} // namespace Bifold
