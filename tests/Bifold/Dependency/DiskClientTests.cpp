/*
 * Drives DiskClient through the values test(), preview() and live(), running its coroutines to
 * completion with Testing::await. The test value is checked by the operation names that
 * IssueCapture collects, the preview value by its fixed answers and by a real file tree that must
 * stay unchanged. The live value is used for a copy and a load that overlap, and for the disk
 * access answer. Two helpers feed the tests: a table of the throwing calls, and a coroutine that
 * turns a search stream into a list and an error flag. The overlap test changes the global thread
 * pool, so its steps depend on their order.
 */
#include "Bifold/Dependency/DiskClient.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/FullDiskAccess.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Transfer/TransferSession.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <future>

namespace Bifold {
namespace {

using Testing::IssueCapture;
using Testing::TestTree;

FileURL url(const char *path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

// The parent path is fixed, so only paths directly under /data give a hit whose fields agree with
// each other.
SearchHit hit(const char *path)
{
    return SearchHit{.url = url(path),
                     .name = url(path).lastPathComponent(),
                     .parentPath = QStringLiteral("/data"),
                     .isDirectory = false,
                     .isSymlink = false,
                     .size = 1,
                     .modified = std::nullopt};
}

// Reads a whole stream; the second value tells whether it ended with an error.
QCoro::Task<std::pair<QList<SearchEvent>, bool>> drain(AsyncStream<SearchEvent> stream)
{
    // Events that arrived before an error stay in the list, so a caller can tell a stream that
    // failed at once from one that failed midway. The stream is a by-value parameter and therefore
    // lives in the coroutine frame across the awaits.
    QList<SearchEvent> events;
    bool failed = false;
    try {
        while (auto event = co_await stream.next())
            events.append(std::move(*event));
    } catch (...) {
        // The error becomes a flag instead of leaving the coroutine, which lets a test check the
        // events and the failure separately.
        failed = true;
    }
    co_return std::pair{events, failed};
}

// Pairs an operation with the exact text its issue report must have, so the name is compared as
// well as used for tracing.
struct Call
{
    const char *name;
    // The client is taken by reference and used inside a coroutine, so it must outlive the await
    // of the returned task. The lambdas in the table capture nothing, which leaves that reference
    // as their only outside dependency.
    std::function<QCoro::Task<void>(const DiskClient &)> call;
};

// One call of every throwing operation, with arguments that would be harmless if it ran.
const std::vector<Call> &throwingCalls()
{
    static const std::vector<Call> calls = {
        {"DiskClient.load",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.load(LoadRequest{PanelLocation::volumes()}, {});
         }},
        {"DiskClient.measureCopy",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.measureCopy({url("/nowhere/a")}, nullptr, {});
         }},
        {"DiskClient.copy",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.copy(url("/nowhere/a"), url("/nowhere/b"), nullptr, {});
         }},
        {"DiskClient.copyReplacing",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.copyReplacing(url("/nowhere/a"), url("/nowhere/b"), nullptr, {});
         }},
        {"DiskClient.move",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.move(url("/nowhere/a"), url("/nowhere/b"), nullptr, {});
         }},
        {"DiskClient.moveReplacing",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.moveReplacing(url("/nowhere/a"), url("/nowhere/b"), nullptr, {});
         }},
        {"DiskClient.trash",
         [](const DiskClient &c) -> QCoro::Task<void> { co_await c.trash(url("/nowhere/a"), {}); }},
        {"DiskClient.ejectVolume",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.ejectVolume(url("/nowhere"), {});
         }},
        {"DiskClient.createDirectory",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.createDirectory(QStringLiteral("new"), url("/nowhere"), {});
         }},
        {"DiskClient.rename",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.rename(url("/nowhere/a"), QStringLiteral("b"), {});
         }},
        {"DiskClient.readText",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.readText(url("/nowhere/a"), FileTextMode::edit, {});
         }},
        {"DiskClient.writeText",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.writeText(QStringLiteral("x"), url("/nowhere/a"), {});
         }},
        {"DiskClient.createFile",
         [](const DiskClient &c) -> QCoro::Task<void> {
             co_await c.createFile(QStringLiteral("new"), url("/nowhere"), {});
         }},
    };
    return calls;
}

TEST(DiskClientTestValue, EveryThrowingOperationReportsItsNameAndThrows)
{
    const DiskClient client = DiskClient::test();
    for (const Call &call : throwingCalls()) {
        SCOPED_TRACE(call.name);
        // A fresh capture for this one operation: the one-element list expected below then also
        // proves that the operation reported once, with nothing carried over from the call before.
        const IssueCapture capture;
        EXPECT_THROW(Testing::await(call.call(client)), DiskActionError);
        EXPECT_EQ(capture.messages(), QStringList{QString::fromLatin1(call.name)});
    }
}

TEST(DiskClientTestValue, TheOtherOperationsReportTheirNamesAndAnswerPlaceholders)
{
    const DiskClient client = DiskClient::test();
    const IssueCapture capture;

    EXPECT_FALSE(Testing::await(client.hasFullDiskAccess({})));
    EXPECT_TRUE(Testing::await(client.crossVolumeSources({url("/a")}, url("/b"), {})).isEmpty());
    EXPECT_TRUE(Testing::await(client.refreshSearchHits({hit("/data/a")}, {})).isEmpty());
    EXPECT_TRUE(client.builtInFolders().isEmpty());
    // The search has no error to throw here: the stream must end normally with no events, so an
    // empty list alone is not enough and the flag is checked too.
    const auto [events, failed] = Testing::await(drain(client.search(SearchRequest{})));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(failed);

    // The comparison includes order, so this list has to follow the order of the calls above;
    // moving a call means moving its name.
    EXPECT_EQ(capture.messages(), (QStringList{QStringLiteral("DiskClient.hasFullDiskAccess"),
                                               QStringLiteral("DiskClient.crossVolumeSources"),
                                               QStringLiteral("DiskClient.refreshSearchHits"),
                                               QStringLiteral("DiskClient.builtInFolders"),
                                               QStringLiteral("DiskClient.search")}));
}

TEST(DiskClientPreviewValue, SearchYieldsOneNotesFileInTheRequestedFolderAndEnds)
{
    const DiskClient client = DiskClient::preview();
    struct Case
    {
        const char *folder;
        const char *parentPath;
    };
    // The cases differ in the trailing slash: "/tmp/with space/" must lose it, while "/" is
    // nothing but a slash and must keep it.
    for (const auto [folder, parentPath] :
         {Case{"/home/someone/Projects", "/home/someone/Projects"}, Case{"/", "/"},
          Case{"/tmp/with space/", "/tmp/with space"}}) {
        SCOPED_TRACE(folder);
        SearchRequest request;
        request.directory = url(folder);
        const auto [events, failed] = Testing::await(drain(client.search(request)));
        EXPECT_FALSE(failed);
        // These size checks are assertions because the code after them indexes element 0, which
        // does not exist in an empty list.
        ASSERT_EQ(events.size(), 1);
        ASSERT_EQ(events[0].kind, SearchEvent::Case::hits);
        ASSERT_EQ(events[0].hits.size(), 1);
        const SearchHit &found = events[0].hits[0];
        EXPECT_EQ(found.url, url(folder).appending(QStringLiteral("Notes.txt")));
        EXPECT_EQ(found.name, QStringLiteral("Notes.txt"));
        // As the real search writes it, without a trailing "/".
        EXPECT_EQ(found.parentPath, QString::fromUtf8(parentPath));
        EXPECT_FALSE(found.isDirectory);
        EXPECT_FALSE(found.isSymlink);
        EXPECT_EQ(found.size, 128);
        EXPECT_EQ(found.modified, std::nullopt);
    }
}

TEST(DiskClientPreviewValue, AnswersSampleDataAndNeverTouchesTheDisk)
{
    const DiskClient client = DiskClient::preview();
    EXPECT_TRUE(Testing::await(client.hasFullDiskAccess({})));
    EXPECT_TRUE(Testing::await(client.crossVolumeSources({url("/a")}, url("/b"), {})).isEmpty());
    EXPECT_EQ(Testing::await(client.readText(url("/a"), FileTextMode::edit, {})),
              (FileTextContents{.text = QStringLiteral("Preview"), .isTruncated = false}));
    const QList<SearchHit> hits{hit("/data/a"), hit("/data/b")};
    // List equality covers order and the fields SearchHit compares, so the hits must come back as
    // they were given.
    EXPECT_EQ(Testing::await(client.refreshSearchHits(hits, {})), hits);

    const QList<BuiltInFolder> folders = client.builtInFolders();
    // Stops the test on another count, since the loop below uses the same index for the four
    // expected rows and would run past them if there were more folders.
    ASSERT_EQ(folders.size(), 4);
    const QList<std::array<const char *, 3>> expected = {
        {"home", "Home", "/Users/preview"},
        {"documents", "Documents", "/Users/preview/Documents"},
        {"downloads", "Downloads", "/Users/preview/Downloads"},
        {"desktop", "Desktop", "/Users/preview/Desktop"}};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i].id, QString::fromLatin1(expected[i][0]));
        EXPECT_EQ(folders[i].title, QString::fromLatin1(expected[i][1]));
        EXPECT_EQ(folders[i].url, url(expected[i][2]));
    }

    // The changing operations succeed on real items and leave every one of them as it was.
    const TestTree tree({"a.txt", "sub/"});
    // The content differs from the "changed" passed to writeText below, so a write that reached
    // the disk would show in the final read.
    tree.write("a.txt", "kept");
    const FileURL file = tree.url("a.txt");
    const FileURL folder = tree.url("sub");
    // These calls need no expectation of their own: an exception from an await leaves the test
    // body and fails the test.
    Testing::await(client.measureCopy({file}, nullptr, {}));
    Testing::await(client.copy(file, folder, nullptr, {}));
    Testing::await(client.copyReplacing(file, folder, nullptr, {}));
    Testing::await(client.move(file, folder, nullptr, {}));
    Testing::await(client.moveReplacing(file, folder, nullptr, {}));
    Testing::await(client.rename(file, QStringLiteral("b.txt"), {}));
    Testing::await(client.writeText(QStringLiteral("changed"), file, {}));
    Testing::await(client.createDirectory(QStringLiteral("new"), folder, {}));
    Testing::await(client.createFile(QStringLiteral("new.txt"), folder, {}));
    Testing::await(client.trash(file, {}));
    Testing::await(client.ejectVolume(folder, {}));
    // One read covers several operations: the file would be gone after a real move, rename or
    // trash, and would hold other bytes after a real write.
    EXPECT_EQ(tree.read("a.txt"), QByteArray("kept"));
    struct stat status = {};
    // A nonzero result means that the path cannot be found. The four paths are where copy or move,
    // createDirectory, createFile and rename would have left their results.
    EXPECT_NE(::stat(tree.path("sub/a.txt").constData(), &status), 0);
    EXPECT_NE(::stat(tree.path("sub/new").constData(), &status), 0);
    EXPECT_NE(::stat(tree.path("sub/new.txt").constData(), &status), 0);
    EXPECT_NE(::stat(tree.path("b.txt").constData(), &status), 0);
}

TEST(DiskClientLiveValue, ALoadCompletesWhileACopyHoldsItsThreadWithThePoolAtOneThread)
{
    // Comes before the waits it has to cover. The copy is released only after the load has
    // returned, so a load that depended on the copy would otherwise block forever.
    const Testing::HangGuard guard(30);
    QThreadPool *const pool = QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its limit is kept here and put back at the end;
    // later tests would otherwise run with one thread.
    const int threads = pool->maxThreadCount();
    // With a limit of one, pool work queued behind a blocked pool thread cannot start, which makes
    // any dependence of the load on a second pool thread visible.
    pool->setMaxThreadCount(1);

    TestTree tree;
    tree.write("src/file.txt", "data");
    tree.write("small/a.txt", "a");
    tree.makeDirectory("out");

    // The session's clock is read on the copying thread at every report; the first report
    // after arming holds the copy until it is released.
    std::atomic<bool> armed = false;
    std::promise<void> entered;
    std::promise<void> release;
    // A shared future can be copied, which keeps the lambda that captures it by value copyable as
    // well.
    const std::shared_future<void> released = release.get_future().share();
    auto [stream, continuation] = AsyncStream<TransferProgress>::make();
    auto session = std::make_shared<TransferSession>(QStringLiteral("Copy"), continuation,
                                                     [&armed, &entered, released] {
                                                         // The exchange reads and clears the flag in one
                                                         // step, so a single clock read takes this branch and
                                                         // later ones go straight to the real clock. A second
                                                         // set_value on the same promise would throw.
                                                         if (armed.exchange(false)) {
                                                             entered.set_value();
                                                             released.wait();
                                                         }
                                                         return BootClock::now();
                                                     });
    // Set only once the session exists: a clock read during its construction would otherwise wait
    // on this very thread, which is also the one that has to release it.
    armed = true;

    const DiskClient client = DiskClient::live();
    // A QCoro task starts running when it is called, so the copy is under way before anything
    // awaits it. The await has to come after the release.
    QCoro::Task<void> copying = client.copy(tree.url("src"), tree.url("out"), session, {});
    // Blocks until the copying thread is inside the clock. From here on the copy is known to be
    // held, so the load below really overlaps it.
    entered.get_future().wait();

    const ListingSnapshot snapshot =
        Testing::await(client.load(LoadRequest{PanelLocation::directory(tree.url("small"))}, {}));
    EXPECT_EQ(snapshot.entries.size(), 1);

    // Must precede the await of the copy, which cannot finish while its thread still waits for
    // this value.
    release.set_value();
    Testing::await(std::move(copying));
    EXPECT_EQ(tree.read("out/src/file.txt"), "data");
    pool->setMaxThreadCount(threads);
}

TEST(Dependencies, EachContextHoldsTheMatchingClientValues)
{
    EXPECT_EQ(Dependencies::preview().diskClient.builtInFolders().size(), 4);
    EXPECT_TRUE(Testing::await(Dependencies::preview().workspaceClient.openInTerminal(url("/"))));

    // Makes the test context current for the rest of the body; the preview checks above name their
    // context directly and do not depend on it.
    const ScopedDependencies scoped(Dependencies::test());
    const IssueCapture capture;
    EXPECT_TRUE(Dependencies::current().diskClient.builtInFolders().isEmpty());
    EXPECT_FALSE(Testing::await(Dependencies::current().workspaceClient.openInTerminal(url("/"))));
    EXPECT_EQ(capture.messages(), (QStringList{QStringLiteral("DiskClient.builtInFolders"),
                                               QStringLiteral("WorkspaceClient.openInTerminal")}));
}

TEST(FullDiskAccessProbe, OnlyARefusalToOpenTheFileMeansNoAccess)
{
    const TestTree tree({"readable.db", "locked.db", "closed/inside.db"});
    ::chmod(tree.path("locked.db").constData(), 0);
    ::chmod(tree.path("closed").constData(), 0);

    // An expected value of true stands for access, so a missing file counts as access: its open
    // fails, but not through a refusal.
    struct Case
    {
        const char *file;
        bool expected;
    };
    const Case cases[] = {
        {"missing.db", true},
        {"readable.db", true},
        {"locked.db", false},        // EACCES on the file
        {"closed/inside.db", false}, // EACCES on the way to it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray path = tree.path(c.file);
        // Root opens everything, so the refusals are seen as an unprivileged user.
        const auto probeAnswers = [&] { return probeFullDiskAccess(path) == c.expected; };
        // The lambda already compares with the expected answer, so both branches yield true on
        // success, whether the probe ran in this user's name or as an unprivileged one.
        EXPECT_TRUE(Testing::isRoot() ? Testing::runUnprivileged(probeAnswers) : probeAnswers());
    }
}

TEST(FullDiskAccessProbe, TheLiveValueAnswersTrueWhereThePrivacyDatabaseIsAbsent)
{
    struct stat status = {};
    // Where the file exists the answer depends on the permissions of the machine, so only its
    // absence gives a result that can be fixed in a test.
    if (::stat(privacyDatabasePath, &status) == 0)
        GTEST_SKIP() << "this system has the privacy database";
    EXPECT_TRUE(Testing::await(DiskClient::live().hasFullDiskAccess({})));
}

} // namespace
} // namespace Bifold
