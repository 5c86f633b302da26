/*
 * Gives a test process a throwaway home folder and lets it run code in a forked child without
 * root's rights. The folder's path sits in one static string that prepareTestEnvironment() fills
 * and that testHome() and cleanupTestEnvironment() read. Until it is filled, testHome() returns an
 * empty string and cleanup does nothing.
 */
#include "TestEnvironment.h"

#include "TestTree.h"

#include <QDir>

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Bifold::Testing {

namespace {

std::string &homeStorage()
{
    static std::string home;
    return home;
}

} // namespace

void prepareTestEnvironment()
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // mkdtemp overwrites the X's in place, so pattern holds the real path from here on.
    std::string pattern = "/tmp/bifold-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    // Let an unprivileged child (runUnprivileged) reach fixtures made under the home folder.
    chmod(pattern.c_str(), 0755);
    homeStorage() = pattern;
    const auto setUnder = [&](const char *variable, const char *relative) {
        const std::string path = pattern + "/" + relative;
        mkdir(path.c_str(), 0755);
        setenv(variable, path.c_str(), 1);
    };
    setenv("HOME", pattern.c_str(), 1);
    setUnder("XDG_DATA_HOME", ".local-share");
    setUnder("XDG_CONFIG_HOME", ".config");
    setUnder("XDG_CACHE_HOME", ".cache");
    setUnder("XDG_STATE_HOME", ".state");
    const std::string runtime = pattern + "/.runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("XDG_DATA_DIRS");
}

void cleanupTestEnvironment()
{
    const std::string &home = homeStorage();
    if (home.empty())
        return;
    removeTree(QByteArray::fromStdString(home));
}

QString testHome()
{
    return QString::fromStdString(homeStorage());
}

// A process has one alarm, so a second guard replaces the first one's, and destroying either
// cancels it.
HangGuard::HangGuard(unsigned seconds)
{
    ::alarm(seconds);
}

HangGuard::~HangGuard()
{
    ::alarm(0);
}

bool isRoot()
{
    return geteuid() == 0;
}

bool runUnprivileged(const std::function<bool()> &body)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const gid_t nobody = 65534;
        // Groups must go before the user: once the uid is dropped, the process may no longer
        // change them. A failure exits with 2, which the parent reports as false without body
        // having run.
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // A child killed by a signal counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Bifold::Testing
