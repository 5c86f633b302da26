/*
 * Runs copyRecursively on small trees built for each test and checks its CopyResult, the events it
 * reports and what it leaves on disk. Whole-tree copies are judged against cp -a: differences()
 * compares the two results by find listing, file contents and user attributes. Other tests pass a
 * callback that records events or answers with a stop, and a further group provokes failures such
 * as an occupied target, a locked entry or a full file system. Helpers that use ASSERT_ macros
 * return void, as gtest requires, and a failed ASSERT_ leaves only the helper, not the test that
 * called it. Tests that change owners, switch user or mount skip themselves when not run as root.
 */
#include "Bifold/Transfer/CopyRoutine.h"

#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Bifold {
namespace {

using Testing::commandOutput;
using Testing::pathExists;
using Testing::TestTree;
using Status = CopyResult::Status;

// Serves as both user ID and group ID wherever the tests hand entries to the unprivileged user.
constexpr uid_t nobody = 65534;

// Fills the array from a linear congruential generator, so the same size and seed give the same
// bytes in each run. The unsigned arithmetic wraps at 32 bits by design. With seed 1 the first
// state is 1664525 + 1013904223 = 1015568748, whose top byte is 60.
QByteArray pseudoRandomBytes(qsizetype size, uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525U + 1013904223U;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Type, mode, owner, group, modification time (to the nanosecond) and link target of every
// entry, the top one included.
std::string treeListing(const QByteArray &root)
{
    // %P prints paths relative to the root, so trees in different places can compare equal; the
    // root itself gets an empty path. Sorting in the C locale removes the effect of directory
    // order. The path goes into single quotes, so it must not contain one. Sizes and contents are
    // not listed, which is why differences() reads the files as well.
    return commandOutput("find '" + root.toStdString() +
                         "' -printf '%P %y %m %U %G %T@ %l\\n' | LC_ALL=C sort");
}

// Splits at newlines. A final newline adds no extra element, but an empty line inside the text is
// kept as an empty string, and differences() relies on that for the top folder.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// The whole contents of a file, or a marker when there is none, so that a missing file never
// passes for an empty one.
QByteArray fileContents(const QByteArray &path)
{
    // access() follows links, so a dangling link also gives the marker. If something were later
    // created through that link, the result would change from the marker to the new contents.
    return ::access(path.constData(), F_OK) == 0 ? Testing::readFile(path)
                                                 : QByteArray("<unreadable>");
}

// The user.* attributes of an entry as "name=value" lines.
std::string userAttributes(const QByteArray &path)
{
    char names[4096];
    // The l variants act on a link itself instead of its target. The names come back as
    // NUL-terminated strings one after another; on failure the length is -1, the loop does not run
    // and the result is empty.
    const ssize_t length = llistxattr(path.constData(), names, sizeof names);
    std::vector<std::string> found;
    for (ssize_t start = 0; start < length;) {
        const std::string name(names + start);
        // Steps over the name and its NUL: "user.note" has 9 characters, so the next name starts
        // 10 bytes further on.
        start += static_cast<ssize_t>(name.size()) + 1;
        if (!name.starts_with("user."))
            continue;
        char value[4096];
        const ssize_t size = lgetxattr(path.constData(), name.c_str(), value, sizeof value);
        // The value has no terminating NUL, so its length must come from the return value. A
        // failed read or an empty attribute leaves nothing after the equals sign.
        found.push_back(name + "=" + std::string(value, size > 0 ? static_cast<size_t>(size) : 0));
    }
    // The file system may list attributes in any order, so they are sorted before two entries are
    // compared.
    std::ranges::sort(found);
    std::string result;
    for (const std::string &line : found)
        result += line + "\n";
    return result;
}

// Everything in which two copies of one tree differ; empty when they agree.
std::string differences(const QByteArray &ours, const QByteArray &theirs)
{
    std::string report;
    const std::string ourListing = treeListing(ours);
    const std::string theirListing = treeListing(theirs);
    if (ourListing != theirListing)
        report += "listings differ:\n--- ours\n" + ourListing + "--- cp -a\n" + theirListing;
    // Two empty listings would agree with each other, so a run in which neither copy was made has
    // to be reported separately.
    if (ourListing.empty())
        report += "nothing copied\n";
    // The entries come from their side only, which is enough because an extra entry on our side
    // already shows up in the listings. Links are left out: their targets are in the listing, and
    // Linux allows no user.* attributes on them. The top folder prints as an empty line and is
    // compared as the root path plus a slash.
    const std::string entries =
        commandOutput("cd '" + theirs.toStdString() + "' && find . ! -type l -printf '%P\\n'");
    for (const std::string &entry : lines(entries)) {
        const QByteArray ourPath = ours + '/' + QByteArray::fromStdString(entry);
        const QByteArray theirPath = theirs + '/' + QByteArray::fromStdString(entry);
        // Only regular files are read. Opening a FIFO for reading would block until a writer came,
        // and folders and sockets have no contents to compare.
        struct stat status{};
        if (lstat(theirPath.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            fileContents(ourPath) != fileContents(theirPath))
            report += "contents differ: " + entry + "\n";
        if (userAttributes(ourPath) != userAttributes(theirPath))
            report += "attributes differ: " + entry + ": " + userAttributes(ourPath) + " vs " +
                      userAttributes(theirPath) + "\n";
    }
    return report;
}

// Gives each index its own access and modification time, in that order. Index 1 yields a
// modification time of 1600000001.123456790, whose last digits would be lost if a copy kept only
// microseconds. The two times lie far apart, so a copy that swapped them would show in the
// listing.
void setTimes(const QByteArray &path, int index)
{
    const timespec times[2] = {{1'700'000'000 + index, 987'654'321 - index},
                               {1'600'000'000 + index, 123'456'789 + index}};
    // Without AT_SYMLINK_NOFOLLOW a link would pass its time on to its target, and the call would
    // fail for a dangling link.
    utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Binding a Unix socket creates its entry in the file system, and that entry stays after the
// descriptor is closed. The path has to fit into sun_path.
void makeSocket(const QByteArray &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts out zeroed and at most its size less one byte is copied, so the path
    // always ends in a NUL.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

// A tree with every kind of entry and metadata the copy has to carry over. Entries belong to
// owner, except "setid", which belongs to another user and has set-user-ID and set-group-ID.
void buildFixture(const TestTree &tree, uid_t owner)
{
    // The steps below depend on their order: create the entries, set attributes, then owners, then
    // modes, and times last.
    tree.write("src/plain.txt", "hello\n");
    tree.write("src/secret.txt", "secret");
    tree.write("src/tool.sh", "#!/bin/sh\n");
    tree.write("src/setid", "#!/bin/sh\n");
    tree.write("src/ro/inner.txt", "inner");
    tree.write("src/nested/a/b/deep.bin", pseudoRandomBytes(300'000, 7));
    tree.makeDirectory("src/empty");
    tree.makeSymlink("src/rel-link", "plain.txt");
    tree.makeSymlink("src/dangling", "missing/nowhere");
    tree.makeSymlink("src/dir-link", "nested");
    tree.makeSymlink("src/nested/a/up-link", "../../plain.txt");
    ASSERT_EQ(mkfifo(tree.path("src/fifo").constData(), 0600), 0);
    makeSocket(tree.path("src/sock"));
    // The size counts the characters without a NUL, here 5 for "plain". Flags of 0 create the
    // attribute or replace an existing one.
    ASSERT_EQ(setxattr(tree.path("src/plain.txt").constData(), "user.note", "plain", 5, 0), 0);
    ASSERT_EQ(setxattr(tree.path("src/nested").constData(), "user.folder", "yes", 3, 0), 0);

    const char *entries[] = {"src/nested/a/b/deep.bin",
                             "src/nested/a/b",
                             "src/nested/a/up-link",
                             "src/nested/a",
                             "src/nested",
                             "src/ro/inner.txt",
                             "src/ro",
                             "src/plain.txt",
                             "src/secret.txt",
                             "src/tool.sh",
                             "src/setid",
                             "src/empty",
                             "src/rel-link",
                             "src/dangling",
                             "src/dir-link",
                             "src/fifo",
                             "src/sock",
                             "src"};
    // lchown changes the links themselves; chown would follow them and fail on "dangling".
    for (const char *entry : entries)
        ASSERT_EQ(lchown(tree.path(entry).constData(), owner, owner), 0) << entry;
    ASSERT_EQ(lchown(tree.path("src/setid").constData(), 1234, 1234), 0);

    struct Mode
    {
        const char *entry;
        mode_t mode;
    };
    // Modes come after owners because Linux clears set-user-ID and set-group-ID when an executable
    // changes owner, even for root. 06755 is 04000 plus 02000 plus 0755. The folder "ro" is 0555,
    // so a copy made without root must put inner.txt into its own folder before taking away write
    // permission there.
    const Mode modes[] = {{"src/secret.txt", 0600},   {"src/tool.sh", 0755}, {"src/setid", 06755},
                          {"src/ro/inner.txt", 0444}, {"src/ro", 0555},      {"src/fifo", 0640},
                          {"src/sock", 0700}};
    for (const Mode &mode : modes)
        ASSERT_EQ(chmod(tree.path(mode.entry).constData(), mode.mode), 0) << mode.entry;

    // Times are set once nothing more is created, since adding an entry updates the modification
    // time of its folder. The index runs from 1, so each entry has a time of its own and a mix-up
    // between two entries is visible.
    int index = 0;
    for (const char *entry : entries)
        setTimes(tree.path(entry), ++index);
}

TEST(CopyRoutine, CopiesATreeAsCpArchiveDoes)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "the fixture gives an entry to another user, which needs root";
    TestTree tree;
    buildFixture(tree, 0);
    // The target must not exist yet, or cp would place "src" inside it instead of giving the copy
    // that name.
    ASSERT_EQ(std::system(("cp -a '" + tree.path("src") + "' '" + tree.path("theirs") + "'")
                              .toStdString()
                              .c_str()),
              0);

    // The empty braces pass no callback, so the copy runs without reporting to anyone.
    const CopyResult result = copyRecursively(tree.path("src"), tree.path("ours"), {});

    EXPECT_EQ(result, CopyResult{});
    EXPECT_EQ(differences(tree.path("ours"), tree.path("theirs")), "");
    // As root everything is kept, set-user-ID included.
    EXPECT_EQ(treeListing(tree.path("ours")), treeListing(tree.path("src")));
}

TEST(CopyRoutine, CopiesATreeAsCpArchiveDoesForAnUnprivilegedUser)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    TestTree tree;
    // Everything but "setid" belongs to the unprivileged user, so that user can read the 0600 file
    // and keep the owners. "setid" stays readable through its 0755 permission bits.
    buildFixture(tree, nobody);
    tree.makeDirectory("out");
    ASSERT_EQ(chown(tree.path("out").constData(), nobody, nobody), 0);

    const QByteArray source = tree.path("src");
    const QByteArray ours = tree.path("out/ours");
    const QByteArray theirs = tree.path("out/theirs");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        // Only -1 from system() counts as failure here. A non-zero exit of cp is let through, and
        // differences() decides whether the two copies agree.
        if (std::system(("cp -a '" + source + "' '" + theirs + "' 2>/dev/null").constData()) == -1)
            return false;
        const CopyResult result = copyRecursively(source, ours, {});
        const std::string report = differences(ours, theirs);
        // The callback hands back only a bool, so the report is printed here to show what
        // differed.
        if (!report.empty())
            std::fprintf(stderr, "%s", report.c_str());
        return result == CopyResult{} && report.empty();
    }));
    // The foreign owner could not be kept, and with it went set-user-ID and set-group-ID.
    struct stat status{};
    ASSERT_EQ(lstat(tree.path("out/ours/setid").constData(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    // 06755 without the 06000 of the two special bits leaves 0755. A program must not run with the
    // rights of a new owner who never granted them.
    EXPECT_EQ(status.st_mode & 07777, 0755U);
}

// One CopyEvent as plain values, with its own copy of the name so that it can be kept after the
// callback returns. The comparison covers all fields, and the stream operator lets gtest print the
// events when a list does not match.
struct RecordedEvent
{
    CopyStage stage;
    CopyEntryKind kind;
    std::string name;
    int64_t size;
    int64_t copied;

    friend bool operator==(const RecordedEvent &, const RecordedEvent &) = default;
    friend std::ostream &operator<<(std::ostream &stream, const RecordedEvent &event)
    {
        return stream << static_cast<int>(event.stage) << "/" << static_cast<int>(event.kind) << " "
                      << event.name << " " << event.size << " " << event.copied;
    }
};

TEST(CopyRoutine, ReportsEveryEntryOnceWithItsStagesInOrder)
{
    using enum CopyStage;
    using enum CopyEntryKind;
    struct Case
    {
        const char *name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // their tree as an argument.
        void (*build)(const TestTree &);
        std::vector<RecordedEvent> expected;
        std::string lastSourcePath;
        const char *sourceSuffix = "";
    };
    // The file size arrives with itemStarted and the byte count with dataCopied; the other fields
    // stay 0. An empty file has no dataCopied event. A folder is reported as finished before the
    // entries inside it start. Each folder being copied holds a single entry, so the expected
    // order does not depend on how a directory is read.
    const Case cases[] = {
        {"a file",
         [](const TestTree &t) { t.write("item", "hello"); },
         {{itemStarted, regularFile, "item", 5, 0},
          {dataCopied, regularFile, "item", 0, 5},
          {itemFinished, regularFile, "item", 0, 0}},
         "item"},
        {"an empty file",
         [](const TestTree &t) { t.write("item", {}); },
         {{itemStarted, regularFile, "item", 0, 0}, {itemFinished, regularFile, "item", 0, 0}},
         "item"},
        {"a link to a folder",
         [](const TestTree &t) {
             t.makeDirectory("folder");
             t.makeSymlink("item", "folder");
         },
         {{itemStarted, symbolicLink, "item", 0, 0}, {itemFinished, symbolicLink, "item", 0, 0}},
         "item"},
        {"a link to a folder named with a trailing slash",
         [](const TestTree &t) {
             // For the system calls "item/" means the folder behind the link. The copy is still
             // expected to treat it as the link, and to report the source path without the slash.
             t.makeDirectory("folder");
             t.makeSymlink("item", "folder");
         },
         {{itemStarted, symbolicLink, "item", 0, 0}, {itemFinished, symbolicLink, "item", 0, 0}},
         "item",
         "/"},
        {"a FIFO",
         [](const TestTree &t) { mkfifo(t.path("item").constData(), 0644); },
         {{itemStarted, special, "item", 0, 0}, {itemFinished, special, "item", 0, 0}},
         "item"},
        {"a folder with a file",
         [](const TestTree &t) { t.write("item/f", "abc"); },
         {{itemStarted, directory, "item", 0, 0},
          {itemFinished, directory, "item", 0, 0},
          {itemStarted, regularFile, "f", 3, 0},
          {dataCopied, regularFile, "f", 0, 3},
          {itemFinished, regularFile, "f", 0, 0}},
         "item/f"},
        {"nested folders with a link",
         [](const TestTree &t) { t.makeSymlink("item/sub/l", "../nowhere"); },
         {{itemStarted, directory, "item", 0, 0},
          {itemFinished, directory, "item", 0, 0},
          {itemStarted, directory, "sub", 0, 0},
          {itemFinished, directory, "sub", 0, 0},
          {itemStarted, symbolicLink, "l", 0, 0},
          {itemFinished, symbolicLink, "l", 0, 0}},
         "item/sub/l"},
    };
    for (const Case &c : cases) {
        TestTree tree;
        c.build(tree);
        std::vector<RecordedEvent> events;
        std::string lastSourcePath;
        const CopyResult result = copyRecursively(
            tree.path("item") + c.sourceSuffix, tree.path("copy"), [&](const CopyEvent &event) {
                events.push_back({event.stage, event.kind, std::string(event.name), event.size,
                                  event.copiedBytes});
                // Overwritten by each event, so it ends up as the path of the entry reported last.
                lastSourcePath = event.sourcePath;
                return CopyReply::proceed;
            });
        EXPECT_EQ(result, CopyResult{}) << c.name;
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(lastSourcePath, tree.path(c.lastSourcePath.c_str()).toStdString()) << c.name;
    }
}

// A folder under /dev/shm, on another file system than the test trees, so that a copy from it
// cannot use the kernel's in-place copy and reads and writes instead.
class SharedMemoryFolder
{
public:
    SharedMemoryFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a string literal. If it fails, path() stays empty, and a test must check that
        // before using the folder.
        char pattern[] = "/dev/shm/bifold-copy-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~SharedMemoryFolder()
    {
        if (!m_path.isEmpty())
            Testing::removeTree(m_path);
    }
    // A copy would own the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    SharedMemoryFolder(const SharedMemoryFolder &) = delete;
    SharedMemoryFolder &operator=(const SharedMemoryFolder &) = delete;

    [[nodiscard]] const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
};

// Creates or overwrites the file with a single write, and a short write fails the assertion.
void writeFile(const QByteArray &path, const QByteArray &contents)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, contents.constData(), static_cast<size_t>(contents.size())),
              contents.size());
    ::close(fd);
}

TEST(CopyRoutine, FileContentsSurviveBothDataPaths)
{
    SharedMemoryFolder shared;
    ASSERT_FALSE(shared.path().isEmpty());
    TestTree tree;
    // The sizes cover no data, one byte, a length just past 1 MiB (1048583 bytes), and two whole
    // chunks followed by a rest of 5 bytes.
    const qsizetype sizes[] = {0, 1, (qsizetype{1} << 20) + 7, 2 * copyChunkBytes + 5};
    for (const QByteArray &folder : {tree.root(), shared.path()}) {
        for (const qsizetype size : sizes) {
            const QByteArray source = folder + "/source-" + QByteArray::number(size);
            const QByteArray target = tree.path("copy-") + QByteArray::number(size);
            const QByteArray contents = pseudoRandomBytes(size, static_cast<uint32_t>(size));
            writeFile(source, contents);
            // copiedBytes is a running total, so the last report must equal the size. Starting at
            // 0 also suits the empty file, which sends no data report.
            int64_t lastCopied = 0;
            const CopyResult result = copyRecursively(source, target, [&](const CopyEvent &event) {
                if (event.stage == CopyStage::dataCopied)
                    lastCopied = event.copiedBytes;
                return CopyReply::proceed;
            });
            EXPECT_EQ(result, CopyResult{}) << source.constData();
            EXPECT_EQ(lastCopied, size) << source.constData();
            // A plain truth check, because EXPECT_EQ would print megabytes of data on a mismatch.
            EXPECT_TRUE(fileContents(target) == contents) << source.constData();
            // The second folder uses the same target names, and a target that already exists would
            // fail with EEXIST.
            unlink(target.constData());
        }
    }
}

TEST(CopyRoutine, AFileWithHolesKeepsThemAndCopiesOnlyItsData)
{
    SharedMemoryFolder shared;
    ASSERT_FALSE(shared.path().isEmpty());
    TestTree tree;
    constexpr off_t gibibyte = off_t{1} << 30;
    constexpr off_t mebibyte = off_t{1} << 20;
    for (const QByteArray &folder : {tree.root(), shared.path()}) {
        // 1 MiB of data in three pieces, one at the start, one in the middle and one at the end,
        // with holes between them; the size is 1 GiB and a bit.
        const QByteArray source = folder + "/image.raw";
        const QByteArray target = tree.path("copy.raw");
        {
            const int fd = open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            const QByteArray piece = pseudoRandomBytes(mebibyte / 2, 7);
            const QByteArray tail = pseudoRandomBytes(mebibyte / 4, 8);
            // Writing past the end of the file leaves the gap unallocated: the first piece is 512
            // KiB at offset 0, followed by 256 KiB at 512 MiB and 256 KiB at 1 GiB.
            ASSERT_EQ(pwrite(fd, piece.constData(), size_t(piece.size()), 0), piece.size());
            ASSERT_EQ(pwrite(fd, tail.constData(), size_t(tail.size()), gibibyte / 2), tail.size());
            ASSERT_EQ(pwrite(fd, tail.constData(), size_t(tail.size()), gibibyte), tail.size());
            close(fd);
        }
        const off_t size = gibibyte + mebibyte / 4;
        int64_t lastCopied = 0;
        const CopyResult result = copyRecursively(source, target, [&](const CopyEvent &event) {
            if (event.stage == CopyStage::dataCopied)
                lastCopied = event.copiedBytes;
            return CopyReply::proceed;
        });
        EXPECT_EQ(result, CopyResult{}) << source.constData();
        // Holes count towards the progress although no data is written for them, so the total
        // reaches the full 1074003968 bytes.
        EXPECT_EQ(lastCopied, size) << source.constData();
        struct stat status{};
        ASSERT_EQ(stat(target.constData(), &status), 0);
        EXPECT_EQ(status.st_size, size);
        // st_blocks counts units of 512 bytes. The data alone takes 2048 of them and the limit is
        // 8192, which leaves room for file system overhead, while a copy with its holes filled
        // would need over two million.
        EXPECT_LT(status.st_blocks * 512, 4 * mebibyte) << source.constData();
        // cmp reads holes as zeros, so this checks that every piece landed at its offset. The word
        // is printed only if cmp finds no difference.
        EXPECT_EQ(commandOutput("cmp '" + source.toStdString() + "' '" + target.toStdString() +
                                "' && echo same"),
                  "same\n")
            << source.constData();
        unlink(target.constData());
        unlink(source.constData());
    }
}

TEST(CopyRoutine, AStopTakesEffectWithinOneChunkAndLeavesNoPartialFile)
{
    SharedMemoryFolder shared;
    ASSERT_FALSE(shared.path().isEmpty());
    struct Case
    {
        const char *name;
        bool fromSharedMemory;
        // The stage of the regular file at which the callback answers with a stop.
        CopyStage stopAt;
        bool fileRemains;
    };
    const Case cases[] = {
        {"stop inside the data, same file system", false, CopyStage::dataCopied, false},
        {"stop inside the data, across file systems", true, CopyStage::dataCopied, false},
        {"stop as the file starts", false, CopyStage::itemStarted, false},
        {"stop once the file is done", false, CopyStage::itemFinished, true},
    };
    // More than three chunks, so a stop at the first data report comes while most of the file is
    // still to be copied.
    const QByteArray contents = pseudoRandomBytes(3 * copyChunkBytes + 123, 3);
    for (const Case &c : cases) {
        TestTree tree;
        const QByteArray folder =
            c.fromSharedMemory ? shared.path() + "/folder" : tree.path("folder");
        mkdir(folder.constData(), 0755);
        writeFile(folder + "/big", contents);
        int dataReports = 0;
        // Set to -1 to tell a callback that never stopped apart from one that stopped at 0 bytes.
        int64_t copiedAtStop = -1;
        const CopyResult result =
            copyRecursively(folder, tree.path("copy"), [&](const CopyEvent &event) {
                if (event.stage == CopyStage::dataCopied)
                    ++dataReports;
                // The folder around the file also sends itemStarted and itemFinished, and it does
                // so first. Without the check on the kind, the copy would stop there and not reach
                // the file.
                if (event.kind != CopyEntryKind::regularFile || event.stage != c.stopAt)
                    return CopyReply::proceed;
                copiedAtStop = event.copiedBytes;
                return CopyReply::stop;
            });
        EXPECT_EQ(result, (CopyResult{Status::stopped, ECANCELED})) << c.name;
        EXPECT_TRUE(pathExists(tree.path("copy"))) << c.name; // the folder made before stays
        EXPECT_EQ(pathExists(tree.path("copy/big")), c.fileRemains) << c.name;
        if (c.stopAt == CopyStage::dataCopied) {
            // A second report would mean that copying went on after the stop.
            EXPECT_EQ(dataReports, 1) << c.name;
            EXPECT_GT(copiedAtStop, 0) << c.name;
            EXPECT_LE(copiedAtStop, copyChunkBytes) << c.name;
        }
        if (c.fileRemains)
            EXPECT_TRUE(fileContents(tree.path("copy/big")) == contents) << c.name;
        // Empties the shared folder, so another case that uses it can create "folder" anew.
        if (c.fromSharedMemory) {
            unlink((folder + "/big").constData());
            rmdir(folder.constData());
        }
    }
}

TEST(CopyRoutine, AnExistingTargetOrAMissingSourceFailsWithoutTouchingAnything)
{
    struct Case
    {
        const char *name;
        void (*buildTarget)(const TestTree &);
        int error;
    };
    // A dangling link occupies the name although nothing is behind it. Opening the target for
    // writing without O_EXCL would follow the link and create "nowhere" instead of failing.
    const Case cases[] = {
        {"a file", [](const TestTree &t) { t.write("target", "keep"); }, EEXIST},
        {"a folder", [](const TestTree &t) { t.write("target/x", "keep"); }, EEXIST},
        {"a dangling link", [](const TestTree &t) { t.makeSymlink("target", "nowhere"); }, EEXIST},
    };
    // Four kinds of source against three kinds of target give twelve pairs, each in a fresh tree.
    for (const char *source : {"file", "folder", "link", "fifo"}) {
        for (const Case &c : cases) {
            TestTree tree;
            tree.write("file", "new");
            tree.write("folder/y", "new");
            tree.makeSymlink("link", "file");
            mkfifo(tree.path("fifo").constData(), 0644);
            c.buildTarget(tree);
            // The listing includes modification times, so even an entry that was added to the
            // target folder and removed again would be noticed.
            const std::string before = treeListing(tree.path("target"));
            const QByteArray contentsBefore = fileContents(tree.path("target"));
            const CopyResult result = copyRecursively(tree.path(source), tree.path("target"), {});
            EXPECT_EQ(result, (CopyResult{Status::failed, c.error}))
                << source << " onto " << c.name;
            EXPECT_EQ(treeListing(tree.path("target")), before) << source << " onto " << c.name;
            EXPECT_TRUE(fileContents(tree.path("target")) == contentsBefore);
        }
    }
    TestTree tree;
    EXPECT_EQ(copyRecursively(tree.path("missing"), tree.path("target"), {}),
              (CopyResult{Status::failed, ENOENT}));
    EXPECT_FALSE(pathExists(tree.path("target")));
}

TEST(CopyRoutine, AnUnreadableEntryEndsTheCopyWithItsError)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    struct Case
    {
        const char *name;
        const char *locked;
        // Also selects what "locked" is: 0700 makes it a folder with a file inside, any other
        // value a plain file.
        mode_t mode;
    };
    const Case cases[] = {
        {"an unreadable file", "src/locked", 0600},
        {"an unreadable folder", "src/locked", 0700},
    };
    for (const Case &c : cases) {
        TestTree tree;
        tree.write("src/readable.txt", "fine");
        if (c.mode == 0700)
            tree.write("src/locked/inside.txt", "hidden");
        else
            tree.write(c.locked, "hidden");
        // Neither mode gives group or others any permission, so the unprivileged user can see the
        // entry in "src" but not open it.
        chmod(tree.path(c.locked).constData(), c.mode); // owned by root
        tree.makeDirectory("out");
        ASSERT_EQ(chown(tree.path("out").constData(), nobody, nobody), 0);

        const QByteArray source = tree.path("src");
        const QByteArray target = tree.path("out/copy");
        CopyResult result;
        EXPECT_TRUE(Testing::runUnprivileged([&] {
            result = copyRecursively(source, target, {});
            return result == CopyResult{Status::failed, EACCES};
        })) << c.name;
        // The folder created before the error remains, but nothing under the locked name may
        // appear in it. The readable file is not checked, so the test does not depend on which
        // entry is copied first.
        EXPECT_TRUE(pathExists(tree.path("out/copy"))) << c.name;
        EXPECT_FALSE(pathExists(tree.path("out/copy/locked"))) << c.name;
    }
}

TEST(CopyRoutine, AFileThatRunsOutOfSpaceIsRemoved)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "mounting a small file system needs root";
    TestTree tree;
    tree.makeDirectory("small");
    if (mount("tmpfs", tree.path("small").constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // 3 MiB against a limit of 1 MiB, so the space runs out partway through the file, after its
    // folder has been created.
    tree.write("src/second.bin", pseudoRandomBytes(3 << 20, 5));

    const CopyResult result = copyRecursively(tree.path("src"), tree.path("small/copy"), {});
    // The state is read before unmounting because the copy disappears with the mount. The
    // expectations follow afterwards and use the saved values.
    const bool folderKept = pathExists(tree.path("small/copy"));
    const bool partialLeft = pathExists(tree.path("small/copy/second.bin"));
    umount(tree.path("small").constData());

    EXPECT_EQ(result, (CopyResult{Status::failed, ENOSPC}));
    EXPECT_TRUE(folderKept);
    EXPECT_FALSE(partialLeft);
}

} // namespace
} // namespace Bifold
