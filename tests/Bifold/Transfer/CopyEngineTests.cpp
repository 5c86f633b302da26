/*
 * Runs the copy, move, counting and volume checks of PanelListing on real folders and compares the
 * trees before and after. A test fills a temporary tree, takes a treeState() text of it, calls the
 * engine through run(), which turns the result or exception into one line, and compares both
 * texts. SessionFixture supplies the session and a clock whose reads serve as a hook into a
 * running copy. Cases between volumes use /dev/shm and are left out where it is not a separate
 * volume. Permission cases need root, which prepares the owners and then runs the engine as an
 * unprivileged user.
 */
#include "Bifold/Transfer/CopyEngine.h"

#include "Bifold/Listing/Volumes.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Transfer/TransferSession.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace Bifold {
namespace {

using namespace std::chrono_literals;
using Testing::commandOutput;
using Testing::pathExists;
using Testing::TestTree;

// Used as both user and group for the folders in which an unprivileged run has to create, rename
// or delete entries.
constexpr uid_t nobody = 65534;

// Single quotes stop the shell from expanding anything in the path. The path itself must not
// contain one.
std::string quoted(const QByteArray &path)
{
    return "'" + path.toStdString() + "'";
}

// Every entry of the tree at path (the top one included) with its type, mode and link target,
// and a checksum of every file's contents: two trees with the same state give the same text.
std::string treeState(const QByteArray &path)
{
    // access() follows links, so a dangling link also gives ENOENT. lstat() looks at the name
    // itself, and only when that fails too is the item reported as missing.
    if (access(path.constData(), F_OK) != 0 && errno == ENOENT) {
        struct stat status{};
        if (lstat(path.constData(), &status) != 0)
            return "<missing>";
    }
    // Names are printed relative to the folder, so trees under different roots can be compared,
    // and the C locale keeps the sort order the same on every machine. If cd fails, both find
    // commands are skipped and the listing stays empty.
    std::string listing = commandOutput("cd " + quoted(path) +
                                        " 2>/dev/null && find . -printf '%P %y %m %l\\n' | "
                                        "LC_ALL=C sort && find . -type f -exec sha256sum {} + "
                                        "| LC_ALL=C sort");
    // Even an empty folder prints a line for itself, so an empty listing means that cd did not get
    // in.
    if (!listing.empty())
        return listing;
    // Not a folder: a file or a link.
    return commandOutput("find " + quoted(path) + " -maxdepth 0 -printf '%y %m %l\\n'; sha256sum " +
                         quoted(path) + " 2>/dev/null | cut -d' ' -f1");
}

// The names in a folder that begin with "." (the engine's temporary items do).
std::string hiddenEntries(const QByteArray &folder)
{
    // One name per line, each followed by a newline, and an empty text when there is none. Only
    // the folder's direct children are looked at, not the folder itself.
    return commandOutput("find " + quoted(folder) +
                         " -mindepth 1 -maxdepth 1 -name '.*' -printf "
                         "'%f\\n'");
}

// A temporary folder on /dev/shm, which is a tmpfs and so another volume than the test home.
class ShmTree
{
public:
    // mkdtemp() writes the chosen name over the X characters, so the root is taken from the
    // pattern after the call. It creates the folder with mode 0700; 0755 lets the unprivileged
    // user of the permission tests enter it.
    ShmTree()
    {
        QByteArray pattern = "/dev/shm/bifold-engine-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        chmod(pattern.constData(), 0755);
        m_root = pattern;
    }
    ~ShmTree() { Testing::removeTree(m_root); }
    // The destructor removes the folder, so a copy of this object would delete it while the other
    // still uses it.
    ShmTree(const ShmTree &) = delete;
    ShmTree &operator=(const ShmTree &) = delete;

    [[nodiscard]] QByteArray path(const char *relative) const { return m_root + '/' + relative; }
    [[nodiscard]] FileURL url(const char *relative) const
    {
        const QByteArray bytes = path(relative);
        return FileURL::fromEncodedPath(
            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    // Missing parent folders are created first, and an existing file is overwritten. A failed open
    // is a fatal test failure that leaves only this function, not the calling test.
    void write(const char *relative, const QByteArray &contents) const
    {
        const QByteArray target = path(relative);
        (void)std::system(("mkdir -p \"$(dirname " + quoted(target) + ")\"").c_str());
        // The file is closed, and so flushed, when this pointer goes out of scope, which means the
        // contents can be read back as soon as write() returns.
        const std::unique_ptr<FILE, int (*)(FILE *)> file(fopen(target.constData(), "wb"), fclose);
        ASSERT_NE(file, nullptr);
        fwrite(contents.constData(), 1, static_cast<size_t>(contents.size()), file.get());
    }

private:
    QByteArray m_root;
};

// Whether /dev/shm lies on another volume than the temporary folders of the tests.
bool shmIsAnotherVolume()
{
    const TestTree tree;
    const ShmTree shm;
    const auto there = PanelListing::volumePath(shm.url("."));
    const auto here = PanelListing::volumePath(tree.url());
    // A volume that cannot be determined counts as not different, so the tests that need two
    // volumes are skipped instead of failing for the wrong reason.
    return there && here && *there != *here;
}

// A session whose clock moves a second on every read, so that every report is sent, and which
// can run a hook on a chosen read (the reads happen inside the session's lock: the hook must not
// call back into the session).
struct SessionFixture
{
    // Must come before session, whose initializer takes the continuation. The reading end is not
    // used by the tests; they ask the session for its progress.
    std::pair<AsyncStream<TransferProgress>, AsyncStream<TransferProgress>::Continuation> stream =
        AsyncStream<TransferProgress>::make();
    // Shared with the clock through copies of the pointers, so the clock keeps them alive. Reads
    // are numbered from 1, and read 4 returns the time point of 4 seconds.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    // Starts empty and may be filled after the session exists, since the clock looks through the
    // pointer at each read.
    std::shared_ptr<std::function<void(int)>> onRead = std::make_shared<std::function<void(int)>>();
    std::shared_ptr<TransferSession> session = std::make_shared<TransferSession>(
        QStringLiteral("Copy"), stream.second, [reads = reads, onRead = onRead] {
            const int read = ++*reads;
            if (*onRead)
                (*onRead)(read);
            return BootClock::time_point(std::chrono::seconds(read));
        });
};

enum class Action { copy, move };

// What an engine call did, as one comparable text.
std::string outcome(const std::function<void()> &call)
{
    // Handlers are tried from top to bottom, so the general one comes last: an unexpected standard
    // exception then gives "other: " and its text, which matches none of the expected results.
    try {
        call();
        return "done";
    } catch (const DiskActionError &error) {
        return "DiskActionError: " + error.message().toStdString();
    } catch (const ItemConflict &conflict) {
        return "ItemConflict: " + conflict.name().toStdString();
    } catch (const TransferCancelled &) {
        return "TransferCancelled";
    } catch (const OperationCancelled &) {
        return "OperationCancelled";
    } catch (const std::exception &error) {
        return std::string("other: ") + error.what();
    }
}

// The default stop token has no source behind it and so never asks to stop.
std::string run(Action action, const FileURL &source, const FileURL &destination,
                TransferSession &session, ExistingItems existing, const std::stop_token &stop = {})
{
    // Capturing by reference is enough because outcome() makes the call before it returns.
    return outcome([&] {
        if (action == Action::copy)
            PanelListing::copy(source, destination, session, existing, stop);
        else
            PanelListing::move(source, destination, session, existing, stop);
    });
}

const char *actionName(Action action)
{
    return action == Action::copy ? "copy" : "move";
}

// Eight requests, each as copy and move and with both settings for existing items, so 32 runs.
// Permission to replace must not turn a refusal into a loss: putting d/x/x into d would replace
// d/x, the very folder that holds the source.
TEST(CopyEngine, RefusesImpossibleOrDestructiveRequestsWithoutChangingAnything)
{
    struct Case
    {
        const char *name;
        const char *source;
        const char *destination;
        // The message for a copy; a move says "moved" where a copy says "copied".
        std::string expected;
    };
    const std::string intoItself = "DiskActionError: A folder cannot be %s into itself.";
    const Case cases[] = {
        {"a folder into itself", "d/x", "d/x", intoItself},
        {"a folder into its subfolder", "d/x", "d/x/x", intoItself},
        {"a folder into its subfolder reached through a link", "d/x", "d/link-to-d/x/x",
         intoItself},
        {"an item into the folder that holds it", "d/file.txt", "d",
         "DiskActionError: An item named file.txt already exists."},
        {"an item onto itself through a linked folder", "d/file.txt", "d/link-to-d",
         "DiskActionError: An item named file.txt already exists."},
        {"an item into the folder whose same-named child holds it", "d/x/x", "d",
         "DiskActionError: An item named x already exists."},
        {"the same through a linked folder", "d/link-to-d/x/x", "d",
         "DiskActionError: An item named x already exists."},
        {"a file onto a dangling link", "d/file.txt", "d/y",
         "DiskActionError: An item named file.txt already exists."},
    };
    for (const Case &c : cases) {
        for (const Action action : {Action::copy, Action::move}) {
            for (const ExistingItems existing : {ExistingItems::keep, ExistingItems::replace}) {
                TestTree tree;
                // Built anew for each run. The nested x folders share a name on purpose, link-to-d
                // offers a second route to each item, and the dangling d/y/file.txt occupies a
                // name although a check that follows links finds nothing there.
                tree.write("d/x/x/f.txt", "inner");
                tree.write("d/file.txt", "file");
                tree.makeDirectory("d/y");
                tree.makeSymlink("d/y/file.txt", "nowhere");
                tree.makeSymlink("d/link-to-d", tree.path("d").constData());
                const std::string before = treeState(tree.path("d"));

                SessionFixture f;
                std::string expected = c.expected;
                // Only the "into itself" message contains the two characters of %s; the other
                // messages are left as they are.
                if (const size_t at = expected.find("%s"); at != std::string::npos)
                    expected.replace(at, 2, action == Action::copy ? "copied" : "moved");
                EXPECT_EQ(
                    run(action, tree.url(c.source), tree.url(c.destination), *f.session, existing),
                    expected)
                    << c.name << " (" << actionName(action) << ")";
                // Covers types, modes, link targets and contents, so a refusal that came after
                // some work had been done would be noticed.
                EXPECT_EQ(treeState(tree.path("d")), before) << c.name;
            }
        }
    }
}

TEST(CopyEngine, AnExistingItemIsAConflictUnlessReplacingWasAsked)
{
    for (const Action action : {Action::copy, Action::move}) {
        TestTree tree;
        tree.write("a/name", "new");
        tree.write("b/name", "old");
        SessionFixture f;
        // This is a different exception from the refusals above: it carries only the item's name,
        // and the same request is allowed with ExistingItems::replace.
        EXPECT_EQ(run(action, tree.url("a/name"), tree.url("b"), *f.session, ExistingItems::keep),
                  "ItemConflict: name");
        EXPECT_EQ(tree.read("a/name"), "new");
        EXPECT_EQ(tree.read("b/name"), "old");
    }
}

// The source is the link, not the folder behind it, so this is not a folder going into itself.
// Resolving the source first would wrongly refuse it.
TEST(CopyEngine, ALinkToAFolderIsCopiedIntoTheFolderItPointsTo)
{
    TestTree tree;
    tree.write("folder/inside.txt", "x");
    tree.makeSymlink("link", tree.path("folder").constData());
    SessionFixture f;
    EXPECT_EQ(
        run(Action::copy, tree.url("link"), tree.url("folder"), *f.session, ExistingItems::keep),
        "done");
    // readlink() does not terminate its result. The zeroed buffer and the one byte held back make
    // sure that a zero follows the target.
    char target[4096] = {};
    ASSERT_GT(readlink(tree.path("folder/link").constData(), target, sizeof target - 1), 0);
    EXPECT_EQ(QByteArray(target), tree.path("folder"));
}

TEST(CopyEngine, CopiesAndMovesATreeAndReportsOnlyTheCopyingIntoTheSession)
{
    if (!shmIsAnotherVolume())
        GTEST_SKIP() << "/dev/shm is not another volume here";
    TestTree tree;
    ShmTree shm;
    struct Case
    {
        const char *name;
        Action action;
        bool fromOtherVolume;
        bool reportsProgress;
    };
    // A move within one volume reports nothing because no data is copied. A move from another
    // volume has to copy and reports like a copy.
    const Case cases[] = {
        {"copy", Action::copy, false, true},
        {"copy from another volume", Action::copy, true, true},
        {"move within the volume", Action::move, false, false},
        {"move from another volume", Action::move, true, true},
    };
    for (const Case &c : cases) {
        // A new destination for each case, so that src does not meet the result of the case before
        // it.
        const TestTree destination;
        QByteArray sourcePath;
        FileURL source;
        if (c.fromOtherVolume) {
            shm.write("src/a.txt", "alpha");
            shm.write("src/sub/b.bin", QByteArray(100'000, 'b'));
            (void)symlink("a.txt", shm.path("src/sub/link").constData());
            sourcePath = shm.path("src");
            source = shm.url("src");
        } else {
            tree.write("src/a.txt", "alpha");
            tree.write("src/sub/b.bin", QByteArray(100'000, 'b'));
            tree.makeSymlink("src/sub/link", "a.txt");
            sourcePath = tree.path("src");
            source = tree.url("src");
        }
        // Taken before the run, since a move takes the source away.
        const std::string before = treeState(sourcePath);

        SessionFixture f;
        f.session->beginCopying();
        EXPECT_EQ(run(c.action, source, destination.url(), *f.session, ExistingItems::keep), "done")
            << c.name;
        EXPECT_EQ(treeState(destination.path("src")), before) << c.name;
        // The source must survive a copy and be gone after a move.
        EXPECT_EQ(pathExists(sourcePath), c.action == Action::copy) << c.name;

        const TransferProgress progress = f.session->progress();
        // src, a.txt, sub, b.bin and the link.
        EXPECT_EQ(progress.completedItems, c.reportsProgress ? 5 : 0) << c.name;
        // "alpha" gives 5 bytes and b.bin 100,000, together 100,005. The folders and the link
        // count as items but add no bytes.
        EXPECT_EQ(progress.completedBytes, c.reportsProgress ? 100'005 : 0) << c.name;
        // The source trees outlive the loop and use the same name src again. After a copy it is
        // still there and has to be cleared.
        Testing::removeTree(sourcePath);
    }
}

// Four kinds of replacement in four ways give 16 runs, or 8 where there is no second volume. File
// and folder are also swapped for each other, which a plain rename over the old item cannot do.
TEST(CopyEngine, ReplacingSwapsInAWholeCopyAndLeavesNoHiddenItem)
{
    TestTree tree;
    ShmTree shm;
    const bool crossVolume = shmIsAnotherVolume();
    struct Kind
    {
        const char *name;
        bool sourceIsFolder;
        bool destinationIsFolder;
    };
    const Kind kinds[] = {
        {"a file over a file", false, false},
        {"a folder over a folder with entries", true, true},
        {"a file over a folder with entries", false, true},
        {"a folder over a file", true, false},
    };
    struct Way
    {
        const char *name;
        Action action;
        bool fromOtherVolume;
    };
    const Way ways[] = {
        {"copy", Action::copy, false},
        {"move within the volume", Action::move, false},
        {"copy from another volume", Action::copy, true},
        {"move from another volume", Action::move, true},
    };
    for (const Way &way : ways) {
        if (way.fromOtherVolume && !crossVolume)
            continue;
        for (const Kind &kind : kinds) {
            const TestTree destination;
            if (kind.destinationIsFolder) {
                destination.write("item/old.txt", "old");
                destination.write("item/deeper/old.bin", "old");
            } else {
                destination.write("item", "old contents");
            }
            destination.write("neighbour.txt", "stays");

            // Both source trees are created in each run, but only the one that suits the way is
            // filled.
            const TestTree source;
            const ShmTree shmSource;
            QByteArray sourcePath;
            FileURL sourceURL;
            // Generic because the two tree types are unrelated here but both offer write, path and
            // url. It also records where the source lies.
            const auto fill = [&](auto &where) {
                if (kind.sourceIsFolder) {
                    where.write("item/new.txt", "new");
                    where.write("item/sub/new.bin", "new");
                } else {
                    where.write("item", "new contents");
                }
                sourcePath = where.path("item");
                sourceURL = where.url("item");
            };
            if (way.fromOtherVolume)
                fill(shmSource);
            else
                fill(source);
            const std::string expected = treeState(sourcePath);

            SessionFixture f;
            const std::string label = std::string(way.name) + ": " + kind.name;
            EXPECT_EQ(
                run(way.action, sourceURL, destination.url(), *f.session, ExistingItems::replace),
                "done")
                << label;
            EXPECT_EQ(treeState(destination.path("item")), expected) << label;
            EXPECT_EQ(destination.read("neighbour.txt"), "stays") << label;
            // Neither the temporary copy nor the replaced item may remain under a hidden name.
            EXPECT_EQ(hiddenEntries(destination.root()), "") << label;
            EXPECT_EQ(pathExists(sourcePath), way.action == Action::copy) << label;
        }
    }
}

// With src/x pointing to dst/x, a replace would put the link where its own target was, leaving
// dst/x pointing to itself and the data gone. The request is refused even with
// ExistingItems::keep, as an error and not as an ItemConflict, so a caller is not led to offer a
// replacement.
TEST(CopyEngine, ALinkToTheItemItWouldReplaceIsRefused)
{
    const bool crossVolume = shmIsAnotherVolume();
    for (const bool folder : {false, true}) {
        for (const bool fromOtherVolume : {false, true}) {
            if (fromOtherVolume && !crossVolume)
                continue;
            for (const Action action : {Action::copy, Action::move}) {
                for (const ExistingItems existing : {ExistingItems::keep, ExistingItems::replace}) {
                    TestTree tree;
                    ShmTree shm;
                    if (folder)
                        tree.write("dst/x/data.txt", "data");
                    else
                        tree.write("dst/x", "data");
                    const std::string before = treeState(tree.path("dst"));
                    FileURL source;
                    if (fromOtherVolume) {
                        // Creates the src folder on the other volume, since symlink() does not
                        // make parent folders.
                        shm.write("src/placeholder", "");
                        ASSERT_EQ(
                            symlink(tree.path("dst/x").constData(), shm.path("src/x").constData()),
                            0);
                        source = shm.url("src/x");
                    } else {
                        tree.makeSymlink("src/x", tree.path("dst/x").constData());
                        source = tree.url("src/x");
                    }

                    SessionFixture f;
                    EXPECT_EQ(run(action, source, tree.url("dst"), *f.session, existing),
                              "DiskActionError: An item named x already exists.")
                        << (folder ? "folder, " : "file, ")
                        << (fromOtherVolume ? "other volume, " : "same volume, ")
                        << actionName(action);
                    EXPECT_EQ(treeState(tree.path("dst")), before);
                    EXPECT_TRUE(fromOtherVolume ? pathExists(shm.path("src/x"))
                                                : pathExists(tree.path("src/x")));
                }
            }
        }
    }
}

TEST(CopyEngine, AReplaceThatFailsOrIsCancelledLeavesTheOldItemAsItWas)
{
    // The source holds a large file so that a cancellation lands while its data is copied.
    const QByteArray large(48 << 20, 'L');
    struct Case
    {
        const char *name;
        std::string expected;
        // Called with the fixture and the stop source before the replace runs.
        std::function<void(SessionFixture &, std::stop_source &)> arm;
    };
    // Lives outside the cases because the hook fills it while the engine runs and the loop joins
    // it afterwards. Destroying or overwriting a thread that has not been joined would end the
    // process, so the hook starts one on exactly one read.
    std::unique_ptr<std::thread> canceller;
    const Case cases[] = {
        {"the task is cancelled during the copy", "OperationCancelled",
         [](SessionFixture &f, std::stop_source &stop) {
             *f.onRead = [&stop](int read) {
                 // Requesting a stop does not touch the session, so unlike a session cancel it can
                 // be done right here under the session's lock. The fourth read comes after the
                 // run has begun reporting.
                 if (read == 4)
                     stop.request_stop();
             };
         }},
        {"the session is cancelled during the copy", "TransferCancelled",
         [&canceller](SessionFixture &f, std::stop_source &) {
             // A plain pointer: the session holds this hook through its clock. The thread is joined
             // before the session goes.
             TransferSession *session = f.session.get();
             *f.onRead = [&canceller, session](int read) {
                 // The clock is read under the session's lock, so the cancel comes from another
                 // thread, which takes the lock as soon as this report is done.
                 if (read == 4)
                     canceller = std::make_unique<std::thread>([session] { session->cancel(); });
             };
         }},
    };
    for (const Case &c : cases) {
        TestTree tree;
        tree.write("src/item/a.txt", "a");
        tree.write("src/item/large.bin", large);
        tree.write("src/item/z.txt", "z");
        tree.write("dst/item/old.txt", "old");
        tree.write("dst/item/sub/old.bin", "old");
        const std::string sourceBefore = treeState(tree.path("src"));
        const std::string destinationBefore = treeState(tree.path("dst"));

        SessionFixture f;
        std::stop_source stop;
        // Installs the hook before the run; stop must already exist because the hook may keep a
        // reference to it.
        c.arm(f, stop);
        EXPECT_EQ(run(Action::copy, tree.url("src/item"), tree.url("dst"), *f.session,
                      ExistingItems::replace, stop.get_token()),
                  c.expected)
            << c.name;
        // Set only in the session case. Joining before f is destroyed keeps the session alive for
        // the thread that cancels it.
        if (canceller) {
            canceller->join();
            canceller.reset();
        }
        EXPECT_EQ(treeState(tree.path("dst")), destinationBefore) << c.name;
        EXPECT_EQ(hiddenEntries(tree.path("dst")), "") << c.name;
        EXPECT_EQ(treeState(tree.path("src")), sourceBefore) << c.name;
    }

    // A return and not a skip, because the cancellation half has already run and its result should
    // count.
    if (!Testing::isRoot())
        return;
    // A copy that fails on an unreadable entry, for copy and for a move between volumes.
    for (const Action action : {Action::copy, Action::move}) {
        TestTree tree;
        ShmTree shm;
        tree.write("dst/item/old.txt", "old");
        // Lets the unprivileged user create and rename items in dst, so that the failure comes
        // from reading the source and not from writing here.
        ASSERT_EQ(chown(tree.path("dst").constData(), nobody, nobody), 0);
        shm.write("src/item/readable.txt", "fine");
        shm.write("src/item/locked.txt", "secret");
        // Owned by root with mode 0600, so only this file is unreadable to the unprivileged user;
        // readable.txt can be copied.
        chmod(shm.path("src/item/locked.txt").constData(), 0600);
        // With write access to the source folder, a move that deleted files as it went could
        // really remove readable.txt, and the comparison at the end would show it.
        ASSERT_EQ(chown(shm.path("src/item").constData(), nobody, nobody), 0);
        // Read as root, so the checksum of locked.txt is part of the text too.
        const std::string sourceBefore = treeState(shm.path("src"));
        const std::string destinationBefore = treeState(tree.path("dst"));

        const FileURL source = shm.url("src/item");
        const FileURL destination = tree.url("dst");
        // The lambda gives its verdict as a bool, and the expectation is checked out here.
        EXPECT_TRUE(Testing::runUnprivileged([&] {
            SessionFixture f;
            return run(action, source, destination, *f.session, ExistingItems::replace) ==
                   "DiskActionError: Permission denied";
        })) << actionName(action);
        EXPECT_EQ(treeState(tree.path("dst")), destinationBefore) << actionName(action);
        EXPECT_EQ(hiddenEntries(tree.path("dst")), "") << actionName(action);
        EXPECT_EQ(treeState(shm.path("src")), sourceBefore) << actionName(action);
    }
}

TEST(CopyEngine, AReplacedItemThatCannotBeRemovedIsReportedWithTheNameItWasLeftUnder)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    for (const Action action : {Action::copy, Action::move}) {
        TestTree tree;
        tree.write("src/item/new.txt", "new");
        // A move has to take item out of src, and renaming a folder into another parent also needs
        // write access to the folder itself. Both therefore go to the unprivileged user.
        ASSERT_EQ(chown(tree.path("src").constData(), nobody, nobody), 0);
        ASSERT_EQ(chown(tree.path("src/item").constData(), nobody, nobody), 0);
        // The old item belongs to root: the unprivileged user may swap it out of its writable
        // folder but cannot delete what is inside it.
        tree.write("dst/item/old.txt", "old");
        ASSERT_EQ(chown(tree.path("dst").constData(), nobody, nobody), 0);
        // The text holds modes but no owners, so a copy made by another user can still match it.
        const std::string expected = treeState(tree.path("src/item"));

        const FileURL source = tree.url("src/item");
        const FileURL destination = tree.url("dst");
        EXPECT_TRUE(Testing::runUnprivileged([&] {
            SessionFixture f;
            const std::string result =
                run(action, source, destination, *f.session, ExistingItems::replace);
            // Holds the leftover's name and a newline. The newline is cut off for the message:
            // ".abc" and its newline are 5 characters, of which 4 are used. The size check rules
            // out an empty listing.
            const std::string hidden = hiddenEntries(destination.encodedPath());
            return hidden.size() > 1 &&
                   result == "DiskActionError: Replaced item, but the item it replaced could not "
                             "be removed and was left as " +
                                 hidden.substr(0, hidden.size() - 1) + ". Permission denied";
        })) << actionName(action);
        // The new item is in place although an error was reported: the failure concerns only the
        // removal of the old one, which comes after the swap.
        EXPECT_EQ(treeState(tree.path("dst/item")), expected) << actionName(action);
    }
}

// Between volumes a move is a copy followed by a removal. The removal may begin only when the
// whole tree has been copied, so one unreadable file has to keep all the others in place.
TEST(CopyEngine, AMoveBetweenVolumesKeepsTheWholeSourceWhenAnyEntryFailsToCopy)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    if (!shmIsAnotherVolume())
        GTEST_SKIP() << "/dev/shm is not another volume here";
    // Both directions: from the tmpfs to the disk and back.
    for (const bool fromShm : {true, false}) {
        const TestTree disk;
        const ShmTree memory;
        // Both trees get the same src and out, so each direction only chooses which side to use as
        // the source.
        const auto prepare = [](const auto &where) {
            where.write("src/a.txt", "a");
            where.write("src/sub/b.txt", "b");
            where.write("src/sub/locked.bin", "secret");
            where.write("src/z.txt", "z");
            // The unprivileged user owns the folders around this file but cannot read it. Deleting
            // entries would be permitted, so an intact source shows that no removal was tried.
            chmod(where.path("src/sub/locked.bin").constData(), 0600);
            (void)chown(where.path("src").constData(), nobody, nobody);
            (void)chown(where.path("src/sub").constData(), nobody, nobody);
            where.write("out/.keep", "");
            (void)chown(where.path("out").constData(), nobody, nobody);
        };
        prepare(disk);
        prepare(memory);
        const QByteArray sourcePath = fromShm ? memory.path("src") : disk.path("src");
        const FileURL source = fromShm ? memory.url("src") : disk.url("src");
        const FileURL destination = fromShm ? disk.url("out") : memory.url("out");
        const std::string before = treeState(sourcePath);

        EXPECT_TRUE(Testing::runUnprivileged([&] {
            SessionFixture f;
            return run(Action::move, source, destination, *f.session, ExistingItems::keep) ==
                   "DiskActionError: Permission denied";
        })) << (fromShm ? "from /dev/shm" : "to /dev/shm");
        // a.txt could be copied without trouble and must still be there.
        EXPECT_EQ(treeState(sourcePath), before);
    }
}

// The opposite of the test above: the copy succeeds and the removal fails. The complete copy is
// kept, since undoing it would gain nothing, and the message tells the user that both now exist.
TEST(CopyEngine, AMoveBetweenVolumesWhoseSourceCannotBeRemovedSaysSoAndKeepsTheCopy)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    if (!shmIsAnotherVolume())
        GTEST_SKIP() << "/dev/shm is not another volume here";
    TestTree tree;
    ShmTree shm;
    // The source belongs to root: the unprivileged user can read it but not delete its entries.
    shm.write("src/a.txt", "a");
    shm.write("src/sub/b.txt", "b");
    tree.makeDirectory("out");
    // Only the destination is given to the unprivileged user; src stays with root.
    ASSERT_EQ(chown(tree.path("out").constData(), nobody, nobody), 0);
    const std::string before = treeState(shm.path("src"));

    const FileURL source = shm.url("src");
    const FileURL destination = tree.url("out");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        SessionFixture f;
        return run(Action::move, source, destination, *f.session, ExistingItems::keep) ==
               "DiskActionError: Copied src, but the original could not be removed. Permission "
               "denied";
    }));
    // The snapshot was taken from the source, so this one text proves both the copy complete and
    // the original untouched.
    EXPECT_EQ(treeState(tree.path("out/src")), before);
    EXPECT_EQ(treeState(shm.path("src")), before);
}

TEST(CopyEngine, AReplaceWhereTheHiddenNameDoesNotFitFailsAtOnce)
{
    // A failure here used to retry a new hidden name for ever.
    const Testing::HangGuard guard(20);
    for (const Action action : {Action::copy, Action::move}) {
        TestTree tree;
        tree.write("src/x", "new");
        // A folder whose path leaves room for "x" but not for a hidden name of 37 bytes.
        QByteArray deep = tree.path("deep");
        ASSERT_EQ(mkdir(deep.constData(), 0755), 0);
        // With a PATH_MAX of 4096 this is 4080 bytes. Adding "/x" gives 4082, which fits, while a
        // slash and a hidden name of 37 bytes give 4118, which does not.
        constexpr qsizetype folderLength = PATH_MAX - 16;
        while (deep.size() < folderLength) {
            // One byte is set aside for the slash. At 3980 bytes the room is 99, so a slash and 99
            // letters reach exactly 4080. Names are capped at 200 because a single name may hold
            // only 255 bytes.
            const qsizetype room = folderLength - deep.size() - 1;
            deep += '/' + QByteArray(std::min<qsizetype>(room, 200), 'd');
            ASSERT_EQ(mkdir(deep.constData(), 0755), 0) << deep.size();
        }
        const QByteArray old = deep + "/x";
        {
            // The inner scope closes the file, so its contents are written out before the engine
            // runs.
            const std::unique_ptr<FILE, int (*)(FILE *)> file(fopen(old.constData(), "wb"), fclose);
            ASSERT_NE(file, nullptr);
            fputs("old", file.get());
        }

        SessionFixture f;
        const FileURL destination =
            FileURL::fromEncodedPath(std::string_view(deep.constData(), size_t(deep.size())));
        // The system's reason has to come through unchanged, for a copy and for a move alike.
        EXPECT_EQ(run(action, tree.url("src/x"), destination, *f.session, ExistingItems::replace),
                  "DiskActionError: " + systemErrorDescription(ENAMETOOLONG).toStdString())
            << actionName(action);
        EXPECT_EQ(tree.read("src/x"), "new");
        EXPECT_EQ(Testing::readFile(old), "old");
    }
}

// The removal after a move between volumes has to spare what is not in the copy: a file that
// appeared too late and one whose copied data is out of date.
TEST(CopyEngine, AMoveBetweenVolumesRemovesOnlyWhatItCopied)
{
    if (!shmIsAnotherVolume())
        GTEST_SKIP() << "/dev/shm is not another volume here";
    TestTree tree;
    ShmTree shm;
    shm.write("src/small.txt", "small");
    shm.write("src/sub/inner.txt", "inner");
    // 300 MiB, large enough that the copy is still reporting, and so reading the clock, while the
    // hook makes its changes.
    shm.write("src/big.bin", QByteArray(300 << 20, 'b'));
    tree.makeDirectory("out");

    // While the copy runs, a file is added to the source and another is changed once its data
    // has been read. The session's clock is read at every report, so this happens mid-copy.
    SessionFixture f;
    bool added = false;
    bool changed = false;
    *f.onRead = [&](int) {
        // The hook uses only the trees, as it runs under the session's lock. It relies on the copy
        // growing under its final name, out/src, when nothing is being replaced. The flag makes
        // the change happen once.
        if (!added && pathExists(tree.path("out/src/big.bin"))) {
            shm.write("src/added.txt", "added");
            added = true;
        }
        // The copy already holds the 5 bytes of "small", so the 13 bytes written now cannot reach
        // it.
        if (!changed && Testing::readFile(tree.path("out/src/small.txt")) == "small") {
            shm.write("src/small.txt", "small, edited");
            changed = true;
        }
    };
    EXPECT_EQ(run(Action::move, shm.url("src"), tree.url("out"), *f.session, ExistingItems::keep),
              "DiskActionError: Copied src, but the original could not be removed. Items added or "
              "changed during the move were kept.");
    // Without this check the test could pass or fail for other reasons when the hook found no
    // moment to act.
    EXPECT_TRUE(added && changed);
    // big.bin and sub were copied unchanged and are gone; only the added and the edited file stay.
    EXPECT_EQ(Testing::namesIn(shm.path("src")), std::set<std::string>({"added.txt", "small.txt"}));
    EXPECT_EQ(Testing::readFile(shm.path("src/added.txt")), "added");
    EXPECT_EQ(Testing::readFile(shm.path("src/small.txt")), "small, edited");
    // added.txt is missing from the copy, which is why deleting it from the source would have lost
    // it.
    EXPECT_EQ(Testing::namesIn(tree.path("out/src")),
              std::set<std::string>({"big.bin", "small.txt", "sub"}));
    EXPECT_EQ(tree.read("out/src/sub/inner.txt"), "inner");
}

TEST(CopyEngine, ACancelledRunStopsBeforeChangingAnything)
{
    struct Case
    {
        const char *name;
        bool cancelTask;
        bool cancelSession;
        std::string expected;
    };
    // With both requested, the stop token is reported ahead of the session, so the result is the
    // same on each run.
    const Case cases[] = {
        {"task", true, false, "OperationCancelled"},
        {"session", false, true, "TransferCancelled"},
        {"both: the task comes first", true, true, "OperationCancelled"},
    };
    for (const Case &c : cases) {
        for (const Action action : {Action::copy, Action::move}) {
            TestTree tree;
            tree.write("src/a.txt", "a");
            tree.makeDirectory("dst");
            SessionFixture f;
            std::stop_source stop;
            // Both requests are made before the engine is called, so the very first check has to
            // notice them.
            if (c.cancelTask)
                stop.request_stop();
            if (c.cancelSession)
                f.session->cancel();
            EXPECT_EQ(run(action, tree.url("src"), tree.url("dst"), *f.session, ExistingItems::keep,
                          stop.get_token()),
                      c.expected)
                << c.name;
            // Counting follows the same rule and order as copying, on the same session.
            EXPECT_EQ(outcome([&] {
                          PanelListing::measureCopy({tree.url("src")}, *f.session,
                                                    stop.get_token());
                      }),
                      c.expected)
                << c.name;
            EXPECT_TRUE(pathExists(tree.path("src/a.txt"))) << c.name;
            EXPECT_FALSE(pathExists(tree.path("dst/src"))) << c.name;
            // The cancelled count must not leave a partial total in the session.
            EXPECT_EQ(f.session->progress().totalItems, 0) << c.name;
        }
    }
}

// The item count and byte total that find gives for the paths.
std::pair<int64_t, int64_t> findTotals(const std::string &paths)
{
    // Each entry is one line, so names must not contain a newline. The argument is a list of paths
    // already quoted for the shell.
    const int64_t items = std::stoll(commandOutput("find " + paths + " | wc -l"));
    // Only regular files add bytes; find does not follow links, so a link counts as an item of no
    // size. Printing with %d gives 0 when there is no file at all.
    const int64_t bytes = std::stoll(commandOutput(
        "find " + paths + R"( -type f -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}')"));
    return {items, bytes};
}

// Uses find as an independent count over the awkward entries: hidden files, empty folders, links
// inside and at the top, a dangling link and a pipe.
TEST(CopyEngine, CountingAgreesWithFind)
{
    TestTree tree;
    tree.write("a/one.txt", "1");
    tree.write("a/.hidden", QByteArray(4096, 'h'));
    tree.write("a/deep/deeper/big.bin", QByteArray(300'000, 'b'));
    tree.makeDirectory("a/empty");
    tree.write("elsewhere/not-counted.bin", QByteArray(1000, 'n'));
    tree.makeSymlink("a/link-to-folder", tree.path("elsewhere").constData());
    tree.makeSymlink("a/dangling", "nowhere");
    // Opening a pipe for reading would block until a writer came, so this also shows that counting
    // does not open what it counts.
    ASSERT_EQ(mkfifo(tree.path("a/pipe").constData(), 0644), 0);
    tree.write("single.txt", "12345");
    tree.makeSymlink("top-link", tree.path("elsewhere").constData());

    SessionFixture f;
    PanelListing::measureCopy({tree.url("a"), tree.url("single.txt"), tree.url("top-link")},
                              *f.session, {});
    const auto [items, bytes] =
        findTotals(quoted(tree.path("a")) + " " + quoted(tree.path("single.txt")) + " " +
                   quoted(tree.path("top-link")));
    const TransferProgress progress = f.session->progress();
    // Both sides give 12: ten for a and what lies in it, one for single.txt and one for top-link,
    // whose target folder is not entered.
    EXPECT_EQ(progress.totalItems, items);
    EXPECT_EQ(progress.totalBytes, bytes);
    // Worked out by hand as 304,102, so that find and the engine cannot agree on a wrong total.
    // The 1000 bytes in elsewhere would show if a link were followed.
    EXPECT_EQ(progress.totalBytes, 4096 + 300'000 + 1 + 5);

    if (!Testing::isRoot())
        return;
    // An unreadable folder is counted itself; the walk goes on past it.
    tree.write("a/locked/inside-1.txt", "x");
    tree.write("a/locked/inside-2.txt", "y");
    // Root owns the folder, so with mode 0700 the unprivileged user can see that it exists but not
    // list it.
    chmod(tree.path("a/locked").constData(), 0700);
    // Counted as root and so includes the two files in the locked folder.
    const auto [allItems, allBytes] = findTotals(quoted(tree.path("a")));
    const FileURL source = tree.url("a");
    EXPECT_TRUE(Testing::runUnprivileged([&, allItems = allItems, allBytes = allBytes] {
        SessionFixture unprivileged;
        PanelListing::measureCopy({source}, *unprivileged.session, {});
        const TransferProgress counted = unprivileged.session->progress();
        // The two hidden-away files are missing, and with them the single bytes "x" and "y"; the
        // locked folder itself is still counted.
        return counted.totalItems == allItems - 2 && counted.totalBytes == allBytes - 2;
    }));
}

TEST(CopyEngine, CrossVolumeSourcesAreThoseOnAnotherOrAnUnknownVolume)
{
    if (!shmIsAnotherVolume())
        GTEST_SKIP() << "/dev/shm is not another volume here";
    TestTree tree;
    ShmTree shm;
    tree.write("disk.txt", "d");
    tree.makeDirectory("folder");
    shm.write("memory.txt", "m");
    shm.write("memory-folder/x", "x");
    // The two volumes are mixed, with a missing item between them, to show that the result keeps
    // the order of the sources.
    const QList<FileURL> sources = {shm.url("memory.txt"), tree.url("disk.txt"),
                                    tree.url("missing"), shm.url("memory-folder")};

    EXPECT_EQ(
        PanelListing::crossVolumeSources(sources, tree.url("folder"), {}),
        (QList<FileURL>{shm.url("memory.txt"), tree.url("missing"), shm.url("memory-folder")}));
    // The same sources with the destination on the other side: the disk file now crosses, and the
    // missing item is listed again because its volume is unknown.
    EXPECT_EQ(PanelListing::crossVolumeSources(sources, shm.url("memory-folder"), {}),
              (QList<FileURL>{tree.url("disk.txt"), tree.url("missing")}));
    // When the destination's volume is unknown no source can be shown to share it, so all of them
    // are returned.
    EXPECT_EQ(PanelListing::crossVolumeSources(sources, tree.url("no-such-folder"), {}), sources);

    // A destination reached through a link lies on the volume the link leads to.
    tree.makeSymlink("to-memory", shm.path("memory-folder").constData());
    // The link lies on the disk, but what counts is where it leads: memory.txt is on the same
    // volume as the target and disk.txt is not.
    EXPECT_EQ(PanelListing::crossVolumeSources({tree.url("disk.txt"), shm.url("memory.txt")},
                                               tree.url("to-memory"), {}),
              QList<FileURL>{tree.url("disk.txt")});
}

} // namespace
} // namespace Bifold
