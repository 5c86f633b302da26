/*
 * Builds small folder trees on disk for tests, and reads, lists and removes them again. A TestTree
 * makes a uniquely named root, fills it from its list of paths and hands the root to removeTree()
 * when destroyed. Its members turn a relative path into an absolute one through path(), and those
 * that create something make the missing parent folders first. The free functions take absolute
 * paths and work without a tree.
 */
#include "TestTree.h"

#include "TestEnvironment.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Bifold::Testing {

namespace {

void makeParents(const QByteArray &path)
{
    // The search starts at 1 to skip the leading slash, and the last component is not made:
    // "/tmp/t/sub/b.bin" yields "/tmp", "/tmp/t" and "/tmp/t/sub". Folders that already exist make
    // mkdir fail, which is ignored.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        mkdir(path.left(slash).constData(), 0755);
}

} // namespace

TestTree::TestTree(std::initializer_list<const char *> paths, const char *parent)
{
    // testHome() is empty when no test environment was prepared; the tree then goes under "/tmp".
    QByteArray base = parent != nullptr ? QByteArray(parent) : testHome().toUtf8();
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/tree-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // mkdtemp creates the folder with mode 0700, which would shut out a child run as another user.
    chmod(pattern.constData(), 0755);
    m_root = pattern;
    for (const char *relative : paths) {
        const size_t length = std::strlen(relative);
        if (length > 0 && relative[length - 1] == '/')
            makeDirectory(relative);
        else
            write(relative, {});
    }
}

TestTree::~TestTree()
{
    removeTree(m_root);
}

void removeTree(const QByteArray &path)
{
    // This first pass only opens up folders; FTW_DNR marks those that could not be read. Or-ing in
    // 0700 keeps the other bits, so 0555 becomes 0755. FTW_PHYS keeps both passes from following
    // symbolic links out of the tree.
    nftw(
        path.constData(),
        [](const char *entry, const struct stat *status, int type, struct FTW *) {
            if (type == FTW_D || type == FTW_DNR)
                chmod(entry, (status->st_mode & 07777) | 0700);
            return 0;
        },
        64, FTW_PHYS);
    // FTW_DEPTH visits a folder after its contents, so it is empty when remove() reaches it. A
    // nonzero result from remove() ends the walk.
    nftw(
        path.constData(),
        [](const char *entry, const struct stat *, int, struct FTW *) { return remove(entry); }, 64,
        FTW_DEPTH | FTW_PHYS);
}

std::string commandOutput(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

bool pathExists(const QByteArray &path)
{
    struct stat status{};
    return ::lstat(path.constData(), &status) == 0;
}

std::set<std::string> namesIn(const QByteArray &folder)
{
    std::set<std::string> names;
    DIR *directory = ::opendir(folder.constData());
    if (directory == nullptr)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(directory);
    return names;
}

QByteArray readFile(const QByteArray &path)
{
    QByteArray result;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    char buffer[65536];
    ssize_t n = 0;
    // A read error ends the loop like the end of the file, leaving the bytes read so far.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        result.append(buffer, n);
    ::close(fd);
    return result;
}

QByteArray TestTree::path(const char *relative) const
{
    if (relative == nullptr || *relative == '\0')
        return m_root;
    return m_root + '/' + relative;
}

FileURL TestTree::url(const char *relative) const
{
    const QByteArray bytes = path(relative);
    return FileURL::fromEncodedPath(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TestTree::write(const char *relative, const QByteArray &contents) const
{
    const QByteArray target = path(relative);
    makeParents(target);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + target.toStdString());
    qsizetype written = 0;
    // write() may take fewer bytes than asked, so each round continues at the offset reached.
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written,
                                  static_cast<size_t>(contents.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

void TestTree::makeDirectory(const char *relative) const
{
    QByteArray target = path(relative);
    // Without its final slash, "sub/empty/" leaves only "sub" to makeParents(), and the mkdir
    // below makes "empty".
    if (target.endsWith('/'))
        target.chop(1);
    makeParents(target);
    mkdir(target.constData(), 0755);
}

void TestTree::makeSymlink(const char *relative, const char *target) const
{
    const QByteArray link = path(relative);
    makeParents(link);
    // The target is stored as given and need not exist, so dangling links can be made. Anything
    // already at the link's path makes this throw.
    if (symlink(target, link.constData()) != 0)
        throw std::runtime_error("cannot create link " + link.toStdString());
}

QByteArray TestTree::read(const char *relative) const
{
    return readFile(path(relative));
}

} // namespace Bifold::Testing
