/*
 * Runs SearchViewModel against a fake disk client whose last search producer plays the folder
 * walk. A test starts a search, sends batches of hits and skipped-folder events, and then finishes
 * the stream, requests a stop or destroys the model. The model takes the events in from the event
 * loop, so tests wait for a change signal before they look at a search still running, and await
 * the task to see it ended. The last test uses the dependency container's own clients instead of
 * the fake.
 */
#include "Bifold/ViewModel/SearchViewModel.h"

#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/ScriptedDiskClient.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Bifold {
namespace {

using Stream = AsyncStream<SearchEvent>;

FileURL url(const QString &path)
{
    return FileURL::fromPath(path);
}

// Everything except the name and the URL built from it is fixed, so two hits made from one name
// are equal and expected lists can be built afresh.
SearchHit hit(const QString &name)
{
    return SearchHit{.url = url(QStringLiteral("/data/") + name),
                     .name = name,
                     .parentPath = QStringLiteral("/data"),
                     .isDirectory = false,
                     .isSymlink = false,
                     .size = 1,
                     .modified = std::nullopt};
}

QList<SearchHit> hits(std::initializer_list<const char *> names)
{
    QList<SearchHit> result;
    for (const char *name : names)
        result.append(hit(QString::fromLatin1(name)));
    return result;
}

// Goes through a real hit, so cursor expectations follow whatever id() returns for that name.
QString id(const char *name)
{
    return hit(QString::fromLatin1(name)).id();
}

using Testing::ScriptedDiskClient;

TEST(SearchViewModel, StartsWithTheDefaultFieldsAndNoStatus)
{
    ScriptedDiskClient search;
    SearchViewModel model(url(QStringLiteral("/data")), true, search.client());
    EXPECT_EQ(model.pattern(), QStringLiteral("*"));
    EXPECT_TRUE(model.includesSubdirectories());
    EXPECT_EQ(model.statusText(), QString());
    EXPECT_EQ(model.selectedHit(), std::nullopt);

    // Assigning the value a field already has notifies nobody.
    const QSignalSpy patternChanged(&model, &SearchViewModel::patternChanged);
    // Both spies start after construction, so they count just what the three setters below emit.
    const QSignalSpy cursorChanged(&model, &SearchViewModel::cursorIDChanged);
    model.setPattern(QStringLiteral("*"));
    model.setCursorID(std::nullopt);
    model.setIncludesSubdirectories(true);
    EXPECT_EQ(patternChanged.count(), 0);
    EXPECT_EQ(cursorChanged.count(), 0);
}

TEST(SearchViewModel, StatusTellsTheHitsAndTheFoldersThatCouldNotBeRead)
{
    // The number of hits found is batches times hitsPerBatch; finished picks between a stream that
    // ends and one that is stopped while still open.
    struct Case
    {
        const char *name;
        int batches;
        int hitsPerBatch;
        int skipped;
        bool finished;
        QString expected;
    };
    // The rows cover the joints of the text: 4 batches of 300 make 1200, which must appear without
    // a thousands separator, and one skipped folder takes the singular where two or twelve take
    // the plural.
    const Case cases[] = {
        {"nothing found", 0, 0, 0, true, QStringLiteral("0 found")},
        {"still searching", 0, 0, 0, false, QStringLiteral("Searching… 0 found")},
        {"no digit grouping", 4, 300, 0, true, QStringLiteral("1200 found")},
        {"one skipped while searching", 2, 60, 1, false,
         QStringLiteral("Searching… 120 found. 1 folder could not be read.")},
        {"several skipped", 1, 3, 2, true, QStringLiteral("3 found. 2 folders could not be read.")},
        {"twelve skipped", 5, 1, 12, true,
         QStringLiteral("5 found. 12 folders could not be read.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDiskClient search;
        SearchViewModel model(url(QStringLiteral("/data")), false, search.client());
        std::stop_source stop;
        // The task runs at once up to its first wait, so the producer used below already exists
        // when this call returns.
        QCoro::Task<void> task = model.startButtonTapped(stop.get_token());
        for (int batch = 0; batch < c.batches; ++batch) {
            QList<SearchHit> found;
            for (int i = 0; i < c.hitsPerBatch; ++i)
                found.append(hit(QStringLiteral("%1-%2").arg(batch).arg(i)));
            search.lastSearchProducer().send(SearchEvent::makeHits(found));
        }
        for (int i = 0; i < c.skipped; ++i)
            search.lastSearchProducer().send(SearchEvent::makeSkippedFolder());
        // Created after the sends, which is fine because the loop below checks the model's counts
        // before each wait; the signal merely wakes it.
        QSignalSpy statusChanged(&model, &SearchViewModel::statusTextChanged);
        if (c.finished) {
            search.lastSearchProducer().finish();
            Testing::await(std::move(task));
        } else {
            // Hits and skipped folders come as separate events, so both counts have to arrive: 2 ×
            // 60 = 120 hits and 1 folder in the fourth row. With no batches and no skips the
            // condition is false at once and nothing is waited for.
            while (model.hits().size() < qsizetype{c.batches} * c.hitsPerBatch ||
                   model.skippedFolders() < c.skipped)
                ASSERT_TRUE(statusChanged.wait(5000));
            // The text is read after the stop request but before the task is awaited, so it must
            // still begin with "Searching…"; the stop takes effect on the status once the loop
            // resumes.
            stop.request_stop();
            EXPECT_EQ(model.statusText(), c.expected);
            Testing::await(std::move(task));
            continue;
        }
        EXPECT_EQ(model.statusText(), c.expected);
        EXPECT_FALSE(model.isSearching());
    }
}

TEST(SearchViewModel, TheCursorGoesToABatchsFirstHitOnlyWhenItIsUnset)
{
    ScriptedDiskClient search;
    SearchViewModel model(url(QStringLiteral("/data")), false, search.client());
    QSignalSpy hitsChanged(&model, &SearchViewModel::hitsChanged);
    QCoro::Task<void> task = model.startButtonTapped();
    // Sends one batch and returns when the model's list has grown. The batch must not be empty, or
    // the size would stay the same and the wait would time out.
    const auto deliver = [&](QList<SearchHit> batch) {
        const qsizetype before = model.hits().size();
        search.lastSearchProducer().send(SearchEvent::makeHits(std::move(batch)));
        while (model.hits().size() == before)
            ASSERT_TRUE(hitsChanged.wait(5000));
    };

    deliver(hits({"a", "b"}));
    EXPECT_EQ(model.cursorID(), id("a"));
    EXPECT_EQ(model.selectedHit(), hit(QStringLiteral("a")));

    // With the cursor on a hit of an earlier batch, the next batch must leave it there.
    model.setCursorID(id("b"));
    deliver(hits({"c"}));
    EXPECT_EQ(model.cursorID(), id("b")) << "the user's choice moved";

    // Clearing the cursor makes it follow the next batch again: it lands on "d", the first hit of
    // that batch, and not on "a", the first of the whole list.
    model.setCursorID(std::nullopt);
    deliver(hits({"d", "e"}));
    EXPECT_EQ(model.cursorID(), id("d"));
    EXPECT_EQ(model.hits(), hits({"a", "b", "c", "d", "e"}));

    // An id that matches no hit gives no selected hit, even though the cursor is set.
    model.setCursorID(QStringLiteral("/data/none"));
    EXPECT_EQ(model.selectedHit(), std::nullopt);

    search.lastSearchProducer().finish();
    Testing::await(std::move(task));
}

TEST(SearchViewModel, ASearchTakesTheFieldsAtItsStartAndANewStartClearsTheLastResults)
{
    ScriptedDiskClient search;
    SearchViewModel model(url(QStringLiteral("/data")), true, search.client());
    model.setPattern(QStringLiteral("*.txt"));
    model.setContainingText(QStringLiteral("needle"));
    model.setIncludesSubdirectories(false);
    QCoro::Task<void> first = model.startButtonTapped();
    search.lastSearchProducer().send(SearchEvent::makeHits(hits({"a.txt"})));
    search.lastSearchProducer().send(SearchEvent::makeSkippedFolder());
    // Changed while the first search runs: its request and searchedPattern must keep "*.txt", and
    // the second start picks up "*.md".
    model.setPattern(QStringLiteral("*.md"));
    // Events sent before the finish must still be taken in, as the checks for one hit and one
    // skipped folder require.
    search.lastSearchProducer().finish();
    Testing::await(std::move(first));

    ASSERT_EQ(search.searchRequests().size(), 1);
    const SearchRequest &request = search.searchRequests()[0];
    EXPECT_EQ(request.directory, url(QStringLiteral("/data")));
    EXPECT_EQ(request.pattern, QStringLiteral("*.txt"));
    EXPECT_EQ(request.containingText, QStringLiteral("needle"));
    EXPECT_FALSE(request.includesSubdirectories);
    // This value comes from the constructor's second argument; the test sets no field for it.
    EXPECT_TRUE(request.showsHidden);
    EXPECT_EQ(model.searchedPattern(), QStringLiteral("*.txt"));
    EXPECT_EQ(model.hits(), hits({"a.txt"}));
    EXPECT_EQ(model.skippedFolders(), 1);

    // The second stream is left unfinished, so this stop source is what lets its task end.
    std::stop_source stop;
    QCoro::Task<void> second = model.startButtonTapped(stop.get_token());
    // No event loop runs between the start and these checks, so the old results must be cleared
    // before startButtonTapped first suspends.
    EXPECT_TRUE(model.isSearching());
    EXPECT_TRUE(model.hits().isEmpty());
    EXPECT_EQ(model.cursorID(), std::nullopt);
    EXPECT_EQ(model.skippedFolders(), 0);
    EXPECT_EQ(model.searchedPattern(), QStringLiteral("*.md"));
    EXPECT_EQ(search.searchRequests().last().pattern, QStringLiteral("*.md"));
    EXPECT_EQ(model.statusText(), QStringLiteral("Searching… 0 found"));
    stop.request_stop();
    Testing::await(std::move(second));
}

TEST(SearchViewModel, CancellingAWaitingSearchEndsItAtOnceKeepingItsHits)
{
    ScriptedDiskClient search;
    SearchViewModel model(url(QStringLiteral("/data")), false, search.client());
    std::stop_source stop;
    QCoro::Task<void> task = model.startButtonTapped(stop.get_token());
    search.lastSearchProducer().send(SearchEvent::makeHits(hits({"a", "b"})));
    // The spy is made after the send and still sees the signal, because the batch reaches the
    // model from the event loop and not inside send.
    QSignalSpy hitsChanged(&model, &SearchViewModel::hitsChanged);
    ASSERT_TRUE(hitsChanged.wait(5000));

    stop.request_stop();
    // The walk is told to stop at once, before the loop has even resumed.
    EXPECT_TRUE(search.lastSearchProducer().isTerminated());
    // A terminated stream refuses the batch by returning false, and the list checked below stays
    // at "a" and "b".
    EXPECT_FALSE(search.lastSearchProducer().send(SearchEvent::makeHits(hits({"late"}))));
    Testing::await(std::move(task));

    EXPECT_FALSE(model.isSearching());
    EXPECT_EQ(model.hits(), hits({"a", "b"}));
    // The "Searching…" prefix goes although the stream was stopped and not finished.
    EXPECT_EQ(model.statusText(), QStringLiteral("2 found"));
}

TEST(SearchViewModel, AFailingStreamEndsTheSearchQuietlyWithTheHitsSoFar)
{
    ScriptedDiskClient search;
    SearchViewModel model(url(QStringLiteral("/data")), false, search.client());
    QCoro::Task<void> task = model.startButtonTapped();
    search.lastSearchProducer().send(SearchEvent::makeHits(hits({"a"})));
    // The error is queued behind a batch, so that hit must be taken in first. The task is awaited
    // without a catch, so an error leaving startButtonTapped would fail the test.
    search.lastSearchProducer().finish(std::make_exception_ptr(std::runtime_error("walk failed")));
    Testing::await(std::move(task));
    EXPECT_FALSE(model.isSearching());
    EXPECT_EQ(model.statusText(), QStringLiteral("1 found"));
}

TEST(SearchViewModel, DestroyingTheModelDuringASearchStopsTheWalkAndLeavesTheModelAlone)
{
    ScriptedDiskClient search;
    auto model =
        std::make_unique<SearchViewModel>(url(QStringLiteral("/data")), false, search.client());
    QCoro::Task<void> task = model->startButtonTapped();
    search.lastSearchProducer().send(SearchEvent::makeHits(hits({"a"})));
    // The task is a separate local and outlives the model, which leaves its coroutine suspended
    // with its owner gone.
    model.reset();
    EXPECT_TRUE(search.lastSearchProducer().isTerminated());
    // The suspended loop resumes after its model is gone and must not touch it.
    Testing::await(std::move(task));
}

TEST(SearchViewModel, RunsAgainstThePreviewAndTestClientsOfTheContainer)
{
    {
        // No client is passed to the model in this test, so the scope has to be in place before
        // the model is built for it to find the container's client.
        const ScopedDependencies scoped(Dependencies::preview());
        SearchViewModel model(url(QStringLiteral("/home/someone")), false);
        Testing::await(model.startButtonTapped());
        ASSERT_EQ(model.hits().size(), 1);
        EXPECT_EQ(model.hits()[0].name, QStringLiteral("Notes.txt"));
        EXPECT_EQ(model.cursorID(), QStringLiteral("/home/someone/Notes.txt"));
        EXPECT_EQ(model.statusText(), QStringLiteral("1 found"));
    }
    {
        const ScopedDependencies scoped(Dependencies::test());
        // Set up before the search starts, so it collects the issue that the test client reports
        // when its search is used. The model itself sees an empty result.
        const Testing::IssueCapture capture;
        SearchViewModel model(url(QStringLiteral("/home/someone")), false);
        Testing::await(model.startButtonTapped());
        EXPECT_EQ(model.statusText(), QStringLiteral("0 found"));
        EXPECT_EQ(model.cursorID(), std::nullopt);
        EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("DiskClient.search")});
    }
}

} // namespace
} // namespace Bifold
