/*
 * Checks the disk space scan against real temporary trees. Most tests drain the event stream into
 * a vector through scan() and collect(), then compare the events, turned into lines of text, with
 * expectations from an independent source: readdir for the order, du for the sizes, the system's
 * error text for failures. The two tests that switch to an unprivileged user call
 * DiskSpaceScan::run directly with a callback instead. Cancellation and heartbeats depend on time,
 * so those tests hand in their own clock and count or block its reads, which makes the outcome
 * independent of the machine's speed.
 */
#include "DiskSpace/DiskSpaceScan.h"

#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/Worker.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QCoroTask>
#include <QStringList>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace Bifold {
namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// The names a folder lists, in the order the file system returns them (hash order on ext4).
std::vector<std::string> listingOrder(const QByteArray &folder)
{
    std::vector<std::string> names;
    DIR *directory = opendir(folder.constData());
    // A folder that cannot be opened gives an empty list rather than a failure, so a caller that
    // relies on the names has to check how many it got.
    if (directory == nullptr)
        return names;
    while (const dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    return names;
}

// Uses lstat, so a link to a folder is not a directory here, in line with a scan that measures
// links as links. A path that cannot be examined also gives false.
bool isDirectory(const QByteArray &path)
{
    struct stat status;
    return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The allocated bytes du reports for one path, counting hard links every time and following no
// links; -1 when du printed nothing.
int64_t duBytes(const QByteArray &path)
{
    // With -B1 du prints single bytes instead of larger blocks, so the number compares directly
    // with byteCount; -s leaves the one line that fscanf reads below. The quotes keep a path with
    // spaces together as one argument.
    const std::string command = "du -s -B1 -l -P '" + path.toStdString() + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    long long bytes = -1;
    // fscanf returns the number of values it converted, so both an empty output and text that is
    // no number end as -1, which no measured size can equal.
    if (std::fscanf(pipe, "%lld", &bytes) != 1)
        bytes = -1;
    pclose(pipe);
    return bytes;
}

// An event as a line of text, so that sequences compare and print readably.
std::string describe(const DiskSpaceEvent &event)
{
    switch (event.kind) {
    case DiskSpaceEvent::Case::childCount:
        return "childCount " + std::to_string(event.count);
    case DiskSpaceEvent::Case::current:
        return "current " + event.text.toStdString();
    case DiskSpaceEvent::Case::item:
        // For an item, event.count holds the unreadable folders met inside it, while for
        // childCount the same field is the number of children. A folder with one such folder reads
        // "item locked folder unread 1". The size is left out because it depends on the file
        // system.
        return "item " + event.item.name.toStdString() + (event.item.isDirectory ? " folder" : "") +
               (event.item.isSymlink ? " link" : "") + " unread " + std::to_string(event.count);
    case DiskSpaceEvent::Case::failed:
        return "failed " + event.text.toStdString();
    }
    return {};
}

// The stream is taken by value so that the coroutine owns it across its suspensions. The loop ends
// when next() gives an empty value, which is how the end of the stream shows.
QCoro::Task<std::vector<DiskSpaceEvent>> collect(AsyncStream<DiskSpaceEvent> stream)
{
    std::vector<DiskSpaceEvent> events;
    while (auto event = co_await stream.next())
        events.push_back(std::move(*event));
    co_return events;
}

// Blocks until the stream has ended, so the vector it returns is the complete sequence. A test
// that wants to cancel passes its own flag and keeps a reference; otherwise a fresh flag is made
// that nobody sets.
std::vector<DiskSpaceEvent> scan(const FileURL &folder,
                                 std::shared_ptr<DiskSpaceCancellation> cancellation = {},
                                 DiskSpaceScan::Clock clock = {})
{
    if (!cancellation)
        cancellation = std::make_shared<DiskSpaceCancellation>();
    return Testing::await(
        collect(DiskSpaceScan::events(folder, std::move(cancellation), std::move(clock))));
}

std::vector<std::string> describeAll(const std::vector<DiskSpaceEvent> &events)
{
    std::vector<std::string> lines;
    lines.reserve(events.size());
    for (const DiskSpaceEvent &event : events)
        lines.push_back(describe(event));
    return lines;
}

// The same lines without heartbeats (a repeated current of the child being measured).
std::vector<std::string> withoutHeartbeats(const std::vector<DiskSpaceEvent> &events)
{
    std::vector<std::string> lines;
    for (const DiskSpaceEvent &event : events) {
        std::string line = describe(event);
        // Only a current line equal to the one just before it is dropped: "current Photos",
        // "current Photos", "item Photos" becomes two lines. An item sent twice stays in the list
        // and makes the comparison fail.
        if (!lines.empty() && lines.back() == line && event.kind == DiskSpaceEvent::Case::current)
            continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

const DiskSpaceItem *findItem(const std::vector<DiskSpaceEvent> &events, const QString &name)
{
    for (const DiskSpaceEvent &event : events) {
        if (event.kind == DiskSpaceEvent::Case::item && event.item.name == name)
            return &event.item;
    }
    return nullptr;
}

// A clock that moves on by a fixed step each time it is read, counting the reads.
struct SteppingClock
{
    std::chrono::milliseconds step;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    [[nodiscard]] DiskSpaceScan::Clock clock() const
    {
        // fetch_add returns the count before the addition, so the first read gives time zero and,
        // with a step of 250 ms, the next ones 250 and 500. The counter is shared with the copies
        // of the clock, which lets the test read it after the scan, and atomic because the scan
        // may read the clock on another thread.
        return [step = step, reads = reads] { return Instant{} + step * reads->fetch_add(1); };
    }
};

TEST(DiskSpaceScan, SendsFilesThenFoldersEachInListingOrderWithHiddenEntries)
{
    Testing::TestTree tree(
        {"a.txt", "b.txt", ".hidden", "Photos/one.jpg", "Photos/two.jpg", ".config/", "Music/"});
    tree.write("a.txt", QByteArray(5000, 'a'));

    std::vector<std::string> files;
    std::vector<std::string> folders;
    // Splitting one listing into two vectors keeps the file system's order within each group,
    // which is the order the scan has to follow: first the files, then the folders.
    for (const std::string &name : listingOrder(tree.root()))
        (isDirectory(tree.path(name.c_str())) ? folders : files).push_back(name);
    // Three files (a.txt, b.txt, .hidden) and three folders (Photos, .config, Music). Without this
    // check a failed listing would show up only as a confusing difference further down.
    ASSERT_EQ(files.size() + folders.size(), 6U);
    std::vector<std::string> expected{"childCount 6"};
    for (const std::string &name : files)
        expected.insert(expected.end(), {"current " + name, "item " + name + " unread 0"});
    for (const std::string &name : folders)
        expected.insert(expected.end(), {"current " + name, "item " + name + " folder unread 0"});

    const std::vector<DiskSpaceEvent> events = scan(tree.url());
    // This scan runs without a test clock, so a slow machine could add heartbeats; they are
    // filtered out to keep the comparison stable.
    EXPECT_EQ(withoutHeartbeats(events), expected);
    const DiskSpaceItem *a = findItem(events, u"a.txt"_qs);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, QString::fromUtf8(tree.path("a.txt")));
    EXPECT_EQ(a->unreadCount, 0);
}

TEST(DiskSpaceScan, AnEmptyFolderSendsOnlyAChildCountOfZero)
{
    Testing::TestTree tree;
    EXPECT_EQ(describeAll(scan(tree.url())), std::vector<std::string>{"childCount 0"});
}

TEST(DiskSpaceScan, AFolderThatCannotBeListedSendsOnlyTheSystemsDescription)
{
    Testing::TestTree tree({"file.txt"});
    struct Case
    {
        const char *relative;
        int error;
    };
    // One path does not exist and the other names a plain file, so opening them as folders fails
    // for two different reasons. In both cases the failure is the whole sequence, with no
    // childCount ahead of it.
    const Case cases[] = {{"missing", ENOENT}, {"file.txt", ENOTDIR}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.relative);
        const std::string expected = "failed " + systemErrorDescription(row.error).toStdString();
        EXPECT_EQ(describeAll(scan(tree.url(row.relative))), std::vector<std::string>{expected});
    }
}

TEST(DiskSpaceScan, AFolderTheUserMayNotReadSendsOnlyTheSystemsDescription)
{
    // Permission bits do not stop root from reading a folder, so the scan itself has to run as
    // another user, and switching to one takes root.
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    Testing::TestTree tree({"locked/inside.txt"});
    chmod(tree.path("locked").constData(), 0);
    const FileURL locked = tree.url("locked");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        std::vector<std::string> lines;
        const DiskSpaceCancellation cancellation;
        // The callback gathers the lines in place, and the verdict leaves the lambda as its return
        // value, which is what the EXPECT_TRUE outside looks at.
        DiskSpaceScan::run(locked, cancellation, {}, {},
                           [&](DiskSpaceEvent event) { lines.push_back(describe(event)); });
        const std::vector<std::string> expected{"failed " +
                                                systemErrorDescription(EACCES).toStdString()};
        return lines == expected;
    }));
}

TEST(DiskSpaceScan, SizesEqualDuForEveryChild)
{
    Testing::TestTree tree({"empty.txt", "nested/a/b/c/leaf.txt", "nested/a/side/", "data/"});
    tree.write("small.txt", "x");
    tree.write("data/original.bin", QByteArray(qsizetype{64} * 1024, 'o'));
    tree.write("nested/a/b/c/leaf.txt", QByteArray(10000, 'l'));
    tree.write("nested/.hidden", QByteArray(9000, 'h'));
    // Hard links count at every occurrence, inside one child and across children.
    link(tree.path("data/original.bin").constData(), tree.path("data/again.bin").constData());
    // A third name for the same file, this time below another child. The folder "links" must carry
    // the full size too, although "data" has already counted those blocks.
    tree.makeDirectory("links");
    link(tree.path("data/original.bin").constData(), tree.path("links/third.bin").constData());
    // A sparse file occupies only the blocks written.
    tree.write("sparse.img", QByteArray(4096, 's'));
    // Extends the file from 4096 bytes to 16 MiB without writing anything, so its length and its
    // allocated size differ widely; the check at the end expects less than 1 MiB.
    truncate(tree.path("sparse.img").constData(), off_t{16} * 1024 * 1024);
    // Links to a folder are measured as links, never descended.
    tree.makeSymlink("toData", "data");
    // The target is resolved from the folder holding the link: two levels up from nested/a is the
    // root of the tree, so this points at the real "data" folder, and following it would inflate
    // "nested".
    tree.makeSymlink("nested/a/toData", "../../data");

    const std::vector<DiskSpaceEvent> events = scan(tree.url());
    int items = 0;
    for (const DiskSpaceEvent &event : events) {
        if (event.kind != DiskSpaceEvent::Case::item)
            continue;
        ++items;
        SCOPED_TRACE(event.item.name.toStdString());
        // The id is the item's path as a QString; it is turned back into file name bytes before du
        // gets it.
        EXPECT_EQ(event.item.byteCount, duBytes(encodeFileName(event.item.id)));
        EXPECT_EQ(event.count, 0);
    }
    // The children are empty.txt, small.txt, sparse.img, toData, nested, data and links. The count
    // guards against a loop that passes because it met too few items.
    EXPECT_EQ(items, 7);

    const DiskSpaceItem *data = findItem(events, u"data"_qs);
    // From here on "link" names this item and hides the link() function called above.
    const DiskSpaceItem *link = findItem(events, u"toData"_qs);
    ASSERT_TRUE(data && link);
    EXPECT_TRUE(data->isDirectory);
    // original.bin and again.bin are one file of 64 KiB under two names. Counted at each name they
    // give at least 131072 bytes; counted once, the folder would stay near half of that.
    EXPECT_GE(data->byteCount, 2 * 64 * 1024);
    EXPECT_TRUE(link->isSymlink);
    EXPECT_FALSE(link->isDirectory);
    EXPECT_LT(link->byteCount, data->byteCount);
    const DiskSpaceItem *sparse = findItem(events, u"sparse.img"_qs);
    ASSERT_NE(sparse, nullptr);
    EXPECT_LT(sparse->byteCount, 1024 * 1024);
}

TEST(DiskSpaceScan, MountPointsBelowAChildAreCrossed)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to mount";
    Testing::TestTree tree({"volume/mnt/"});
    const QByteArray mountPoint = tree.path("volume/mnt");
    // Mounting comes before the guard below is created, so when it fails the test ends with
    // nothing to unmount.
    ASSERT_EQ(mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m"), 0);
    // Declared after the tree and therefore destroyed before it: the volume is detached by the
    // time the tree goes, also when an assertion leaves the test early. MNT_DETACH works even if
    // something still has the volume open.
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    // Written after the mount so that the file lies on the mounted volume. Before it, the file
    // would end up in the folder underneath and be hidden.
    tree.write("volume/mnt/inside.bin", QByteArray(qsizetype{100} * 1024, 'v'));

    const std::vector<DiskSpaceEvent> events = scan(tree.url());
    const DiskSpaceItem *volume = findItem(events, u"volume"_qs);
    ASSERT_NE(volume, nullptr);
    EXPECT_GE(volume->byteCount, 100 * 1024);
    EXPECT_EQ(volume->byteCount, duBytes(tree.path("volume")));
}

TEST(DiskSpaceScan, UnreadableFoldersAreCountedAndEverythingElseMeasured)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    Testing::TestTree tree({"mixed/locked1/secret.bin", "mixed/locked2/deeper/secret.bin",
                            "mixed/open/deep/file.txt", "locked/secret.bin"});
    tree.write("mixed/open/deep/file.txt", QByteArray(20000, 'f'));
    tree.write("mixed/locked1/secret.bin", QByteArray(50000, 's'));
    // "mixed" gets two unreadable folders and "locked" is one itself. The folder "deeper" lies
    // behind locked2, where the scan cannot see it, so it does not add to the count.
    for (const char *folder : {"mixed/locked1", "mixed/locked2", "locked"})
        chmod(tree.path(folder).constData(), 0);
    const FileURL root = tree.url();
    const QByteArray mixed = tree.path("mixed");
    const QByteArray locked = tree.path("locked");

    EXPECT_TRUE(Testing::runUnprivileged([&] {
        std::vector<DiskSpaceEvent> events;
        const DiskSpaceCancellation cancellation;
        DiskSpaceScan::run(root, cancellation, {}, {},
                           [&](DiskSpaceEvent event) { events.push_back(std::move(event)); });
        bool ok = true;
        // Returns as soon as an item matches in both count and bytes. A mismatch prints the two
        // pairs of numbers, and a name without any item reaches the end as well; either way ok
        // turns false and the lambda reports failure.
        const auto check = [&](const QString &name, int unread, int64_t bytes) {
            for (const DiskSpaceEvent &event : events) {
                if (event.kind == DiskSpaceEvent::Case::item && event.item.name == name) {
                    if (event.count == unread && event.item.byteCount == bytes)
                        return;
                    std::fprintf(stderr, "%s: unread %d bytes %lld, expected %d and %lld\n",
                                 qPrintable(name), event.count,
                                 static_cast<long long>(event.item.byteCount), unread,
                                 static_cast<long long>(bytes));
                }
            }
            ok = false;
        };
        // du, run by the same user, counts what it can read (the locked folders' own entries).
        check(u"mixed"_qs, 2, duBytes(mixed));
        // The child itself cannot be listed, yet it still arrives as an item: one unread folder,
        // with the size of its own entry.
        check(u"locked"_qs, 1, duBytes(locked));
        return ok;
    }));
}

TEST(DiskSpaceScan, NamesThatAreNotUtf8KeepTheirBytesInTheItemID)
{
    Testing::TestTree tree;
    // The byte e9 followed by a dot is not valid UTF-8, and neither is the ff in the next name, so
    // a plain UTF-8 conversion would lose them.
    tree.write("caf\xe9.txt", "latin-1");
    tree.makeDirectory("dir\xff");

    const std::vector<DiskSpaceEvent> events = scan(tree.url());
    std::vector<QByteArray> paths;
    for (const DiskSpaceEvent &event : events) {
        // Goes the way back from the id to the bytes on disk, since a damaged name would point at
        // a path that does not exist.
        if (event.kind == DiskSpaceEvent::Case::item)
            paths.push_back(FileURL::fromPath(event.item.id).encodedPath());
    }
    // The order is certain without asking the file system: there is one file and one folder, and
    // files are sent first.
    ASSERT_EQ(paths.size(), 2U);
    EXPECT_EQ(paths[0], tree.path("caf\xe9.txt"));
    EXPECT_EQ(paths[1], tree.path("dir\xff"));
}

TEST(DiskSpaceScan, SettingTheFlagMidFolderEndsTheStreamWithoutThatFoldersItem)
{
    Testing::TestTree tree({"a.txt", "b.txt"});
    for (int i = 0; i < 2000; ++i)
        tree.write(("big/file" + std::to_string(i)).c_str(), {});

    // The clock is read when the folder's measurement starts and again after 256 entries:
    // that second read stands in for the user pressing Stop.
    auto cancellation = std::make_shared<DiskSpaceCancellation>();
    auto reads = std::make_shared<std::atomic<int>>(0);
    const DiskSpaceScan::Clock clock = [cancellation, reads] {
        // The old value is 0 on the first read and 1 on the second, so the flag is set exactly
        // once, inside "big". The time returned stays the same, which keeps heartbeats out of the
        // expected lines.
        if (reads->fetch_add(1) == 1)
            cancellation->cancel();
        return Instant{};
    };
    const std::vector<DiskSpaceEvent> events = scan(tree.url(), cancellation, clock);

    std::vector<std::string> expected{"childCount 3"};
    for (const std::string &name : listingOrder(tree.root())) {
        if (name != "big")
            expected.insert(expected.end(), {"current " + name, "item " + name + " unread 0"});
    }
    // The folder comes after both files whatever the listing order, and its "current" has no item
    // following it. The comparison uses describeAll, so a stray heartbeat would be noticed.
    expected.emplace_back("current big");
    EXPECT_EQ(describeAll(events), expected);
    // Measuring all 2000 files would take eight reads, one at the start and one at each of the
    // seven full groups of 256. Two reads show that the scan gave up at the first check after the
    // flag was set, and that the two plain files read no clock.
    EXPECT_EQ(reads->load(), 2);
}

TEST(DiskSpaceScan, AScanNeverHoldsAThreadOfTheSharedPool)
{
    const Testing::HangGuard guard(30);
    QThreadPool *const pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread in the pool, a scan that occupied it would leave none for the job
    // started below. The guard above limits how long such a block can last.
    pool->setMaxThreadCount(1);

    // The clock is read when a folder's measurement starts: the scan waits there.
    Testing::TestTree tree({"folder/a.txt"});
    std::promise<void> entered;
    std::promise<void> release;
    // A shared_future can be copied into the clock's lambda, which a plain future cannot.
    const std::shared_future<void> released = release.get_future().share();
    auto first = std::make_shared<std::atomic<bool>>(true);
    const DiskSpaceScan::Clock clock = [&entered, released, first] {
        // exchange gives true on the first read only. This matters because setting the same
        // promise a second time would throw.
        if (first->exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return Instant{};
    };
    auto cancellation = std::make_shared<DiskSpaceCancellation>();
    auto stream = DiskSpaceScan::events(tree.url(), cancellation, clock);
    // Waits until the scan is really held inside the clock. Without this the pool job could finish
    // before the scan had started and prove nothing.
    entered.get_future().wait();

    EXPECT_EQ(Testing::await(runOnWorker([] { return 1; })), 1);
    // The scan must be let go before the test ends, and the pool is shared by the whole process,
    // so its old limit is put back for the tests that follow.
    release.set_value();
    pool->setMaxThreadCount(threads);
}

TEST(DiskSpaceScan, LettingGoOfTheStreamSetsTheFlag)
{
    Testing::TestTree tree({"a.txt"});
    auto cancellation = std::make_shared<DiskSpaceCancellation>();
    {
        // The stream is dropped at the closing brace without being read. The flag is looked at
        // right after that, with no waiting, so it has to be set by then.
        auto stream = DiskSpaceScan::events(tree.url(), cancellation);
    }
    EXPECT_TRUE(cancellation->isCancelled());
}

TEST(DiskSpaceScan, HeartbeatsComeEvery256EntriesAtMostOncePer200Milliseconds)
{
    // Each tree holds one folder child; the heartbeat repeats its name while it is measured.
    Testing::TestTree few;
    // One file short of the 256 that trigger a read, while the 2560 of the other tree make exactly
    // ten groups.
    for (int i = 0; i < 255; ++i)
        few.write(("folder/file" + std::to_string(i)).c_str(), {});
    Testing::TestTree many;
    for (int i = 0; i < 2560; ++i)
        many.write(("folder/file" + std::to_string(i)).c_str(), {});

    struct Case
    {
        const char *name;
        const Testing::TestTree &tree;
        std::chrono::milliseconds step;
        int heartbeats;
        // The start of the measurement, then one read per 256 entries.
        int clockReads;
    };
    // At 100 ms per read the times are 0, 100, 200 and so on up to 1000, and a heartbeat is due at
    // 200, 400, 600, 800 and 1000: five. At 50 ms the last read comes at 500, so only 200 and 400
    // qualify. At 250 ms each of the ten later reads is far enough from the one before.
    const Case cases[] = {
        {"under 256 entries never", few, 1000ms, 0, 1},
        {"every 256 entries when time allows", many, 250ms, 10, 11},
        {"every other read at 0.1 s per read", many, 100ms, 5, 11},
        {"every fourth read at 0.05 s per read", many, 50ms, 2, 11},
        {"never while no time passes", many, 0ms, 0, 11},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const SteppingClock clock{row.step};
        const std::vector<DiskSpaceEvent> events = scan(row.tree.url(), {}, clock.clock());
        int currents = 0;
        for (const DiskSpaceEvent &event : events) {
            if (event.kind == DiskSpaceEvent::Case::current) {
                EXPECT_EQ(event.text, u"folder"_qs);
                ++currents;
            }
        }
        // The first "current" announces the folder and is no heartbeat, hence the subtraction.
        EXPECT_EQ(currents - 1, row.heartbeats);
        EXPECT_EQ(clock.reads->load(), row.clockReads);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(describe(events.back()), "item folder folder unread 0");
    }
}

} // namespace
} // namespace Bifold
