/*
 * Checks how the Spotlight view model turns a query into results, a highlighted row and signals,
 * using temporary databases. A test sets the query, starts a search, and then looks at the model
 * once the task has finished. LauncherDatabase supplies the rows and can count reads, while
 * ReadGate wraps a fetch so that a search stays suspended until the test opens it. That lets a
 * test edit the query, request a stop or destroy the model while a read is pending. Set the
 * database up first: a model built without a fetch reads the installed default.
 */
#include "Spotlight/SpotlightViewModel.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Support/AsyncStream.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace Bifold {
namespace {

const QStringList fixedTitles = {u"Home"_s,      u"Documents"_s, u"Downloads"_s,
                                 u"Desktop"_s,   u"Favorites"_s, u"Open in Terminal"_s,
                                 u"Disk Space"_s};

// A database holding one openFolder action per title, positioned in list order, installed as
// the default database of a test container.
class LauncherDatabase
{
public:
    explicit LauncherDatabase(const QStringList &titles = fixedTitles)
        : m_dependencies(withDatabase())
    {
        // The index becomes the position, which need not follow the alphabet. In fixedTitles
        // "Documents" has position 1 and "Desktop" 3, yet the tests expect "Desktop" first, so
        // results are ordered by title.
        database().write([&](SQLite::Database &db) {
            for (qsizetype index = 0; index < titles.size(); ++index)
                QuickAction::save(QUuid::createUuid(), titles[index], QuickActionKind::openFolder,
                                  u"folder"_s, titles[index], index, db);
        });
    }

    [[nodiscard]] DatabasePool &database() { return *m_dependencies->defaultDatabase; }

    // A fetch over the same database that counts the reads it starts.
    [[nodiscard]] SpotlightViewModel::Fetch countingFetch()
    {
        // The lambda shares the counter by pointer and does not capture this, so a model can keep
        // the fetch by itself. The count rises before the read starts, so failed and dropped reads
        // count too.
        return [count = m_readCount,
                fetch = SpotlightViewModel::databaseFetch(m_dependencies->defaultDatabase)](
                   QString text, std::stop_token stop) {
            ++*count;
            return fetch(std::move(text), std::move(stop));
        };
    }
    [[nodiscard]] int readCount() const { return *m_readCount; }

private:
    static Dependencies withDatabase()
    {
        Dependencies dependencies = Dependencies::test();
        dependencies.defaultDatabase = DatabasePool::openTemporary();
        DatabaseMigrator migrator;
        registerFavoriteFoldersMigration(migrator);
        registerQuickActionsMigration(migrator);
        migrator.migrate(*dependencies.defaultDatabase);
        return dependencies;
    }

    ScopedDependencies m_dependencies;
    std::shared_ptr<int> m_readCount = std::make_shared<int>(0);
};

// Holds back the rows of every read until opened, so that a test can act while a read is
// outstanding whatever the speed of the worker.
class ReadGate
{
public:
    ReadGate()
    {
        auto [stream, continuation] = AsyncStream<bool>::make();
        m_stream = std::make_shared<AsyncStream<bool>>(std::move(stream));
        m_continuation.emplace(std::move(continuation));
    }

    [[nodiscard]] SpotlightViewModel::Fetch holding(SpotlightViewModel::Fetch fetch) const
    {
        return [stream = m_stream, fetch = std::move(fetch)](QString text, std::stop_token stop) {
            // A QCoro task starts running when it is created, so the read is already under way
            // before held() begins to wait on the gate.
            return held(stream, fetch(std::move(text), std::move(stop)));
        };
    }

    void open() const { m_continuation->finish(); }

private:
    // Takes both arguments by value, since the coroutine frame has to own them while it is
    // suspended; the fetch and the model that made it may be gone by then.
    static QCoro::Task<QList<QuickAction>> held(std::shared_ptr<AsyncStream<bool>> stream,
                                                QCoro::Task<QList<QuickAction>> read)
    {
        QList<QuickAction> rows = co_await std::move(read);
        // Finishing the stream wakes this wait, and no element is needed. The empty stop token
        // means that cancelling the search does not open the gate, so the rows still come through
        // and dropping them is left to the model.
        static_cast<void>(co_await stream->next(std::stop_token()));
        co_return rows;
    }

    std::shared_ptr<AsyncStream<bool>> m_stream;
    std::optional<AsyncStream<bool>::Continuation> m_continuation;
};

QStringList titles(const QList<QuickAction> &actions)
{
    QStringList result;
    for (const QuickAction &action : actions)
        result.append(action.title);
    return result;
}

QString selectedTitle(const SpotlightViewModel &model)
{
    const std::optional<QuickAction> action = model.selectedAction();
    return action ? action->title : QString();
}

void searchFor(SpotlightViewModel &model, const QString &text)
{
    model.setQuery(text);
    Testing::await(model.search());
}

TEST(SpotlightViewModel, AppliesResultsThenSelectionThenHasSearched)
{
    const LauncherDatabase database;
    SpotlightViewModel model;
    // The handlers append to one list, so the check covers the order across the three signals,
    // which separate spies could not show.
    QStringList order;
    QObject::connect(&model, &SpotlightViewModel::resultsChanged, &model,
                     [&] { order.append(u"results"_s); });
    QObject::connect(&model, &SpotlightViewModel::selectionChanged, &model,
                     [&] { order.append(u"selection"_s); });
    QObject::connect(&model, &SpotlightViewModel::hasSearchedChanged, &model,
                     [&] { order.append(u"hasSearched"_s); });
    EXPECT_EQ(model.selectedAction(), std::nullopt);

    searchFor(model, u"d"_s);
    EXPECT_THAT(titles(model.results()),
                ElementsAre(u"Desktop"_s, u"Disk Space"_s, u"Documents"_s, u"Downloads"_s));
    EXPECT_EQ(model.selection(), model.results()[0].id);
    EXPECT_EQ(selectedTitle(model), u"Desktop"_s);
    EXPECT_TRUE(model.hasSearched());
    EXPECT_THAT(order, ElementsAre(u"results"_s, u"selection"_s, u"hasSearched"_s));

    // The next search selects its first row again, wherever the highlight was moved.
    model.downArrowKeyPressed();
    searchFor(model, u"do"_s);
    EXPECT_EQ(selectedTitle(model), u"Documents"_s);

    // Blanks are searched as typed; a search that finds nothing still counts as done.
    searchFor(model, u" "_s);
    EXPECT_THAT(titles(model.results()), ElementsAre(u"Disk Space"_s, u"Open in Terminal"_s));
    searchFor(model, u"zzz"_s);
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_TRUE(model.hasSearched());
}

TEST(SpotlightViewModel, AnEmptyQueryClearsAtOnceWithoutReading)
{
    LauncherDatabase database;
    SpotlightViewModel model(database.countingFetch());
    searchFor(model, u"o"_s);
    ASSERT_EQ(database.readCount(), 1);
    ASSERT_FALSE(model.results().isEmpty());

    model.setQuery(QString());
    EXPECT_FALSE(model.results().isEmpty()) << "setting the query alone changes nothing else";
    // The task is not awaited: it has to be ready on return, because clearing takes no trip
    // through the event loop.
    QCoro::Task<> search = model.search();
    EXPECT_TRUE(search.isReady());
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_FALSE(model.hasSearched());
    EXPECT_EQ(database.readCount(), 1);
}

// Each case leaves a search hanging at the gate, edits the query or stops it, then opens the gate.
// Rows are applied if the final query equals the searched one and no stop was requested. Going
// from "o" to "od" and back counts as unchanged, so the text decides, not the number of edits.
TEST(SpotlightViewModel, DropsAResultWhoseQueryChangedOrWhoseTaskWasCancelled)
{
    // Both spell the same text with different code points, so a plain QString comparison finds
    // them unequal, and the model has to treat them as the same query.
    const QString precomposed = u"\u00e9t"_s; // "ét"
    const QString decomposed = u"e\u0301t"_s; // "e" + combining acute + "t"
    struct Case
    {
        const char *name;
        QString searched;
        QStringList editsDuringRead;
        enum class Stop { none, beforeRead, duringRead } stop = Stop::none;
        bool applied;
    };
    const Case cases[] = {
        {"unchanged", u"o"_s, {}, Case::Stop::none, true},
        {"changed", u"o"_s, {u"d"_s}, Case::Stop::none, false},
        {"changed and restored", u"o"_s, {u"od"_s, u"o"_s}, Case::Stop::none, true},
        {"canonically equivalent", precomposed, {decomposed}, Case::Stop::none, true},
        {"cleared", u"o"_s, {QString()}, Case::Stop::none, false},
        {"cancelled before the read", u"o"_s, {}, Case::Stop::beforeRead, false},
        {"cancelled during the read", u"o"_s, {}, Case::Stop::duringRead, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // "o" matches two titles and the precomposed text matches the third, so an applied search
        // has rows and an empty result list means that it was dropped.
        LauncherDatabase database({u"Home"_s, u"Dock"_s, precomposed + u"é"_s});
        const ReadGate gate;
        SpotlightViewModel model(gate.holding(database.countingFetch()));
        QSignalSpy resultsChanged(&model, &SpotlightViewModel::resultsChanged);
        model.setQuery(testCase.searched);
        std::stop_source stop;
        if (testCase.stop == Case::Stop::beforeRead)
            stop.request_stop();
        // Runs up to the gate and returns, so the edits below happen while the read is
        // outstanding. A stop meant to come before the read has to be requested above this line.
        QCoro::Task<> search = model.search(stop.get_token());
        for (const QString &edit : testCase.editsDuringRead)
            model.setQuery(edit);
        if (testCase.stop == Case::Stop::duringRead)
            stop.request_stop();
        gate.open();
        Testing::await(std::move(search));

        EXPECT_EQ(resultsChanged.size(), testCase.applied ? 1 : 0);
        EXPECT_EQ(model.hasSearched(), testCase.applied);
        EXPECT_EQ(model.results().isEmpty(), !testCase.applied);
    }
}

TEST(SpotlightViewModel, AReadThatOutlivesItsModelTouchesNothing)
{
    LauncherDatabase database;
    const ReadGate gate;
    auto model = std::make_unique<SpotlightViewModel>(gate.holding(database.countingFetch()));
    model->setQuery(u"o"_s);
    QCoro::Task<> search = model->search();
    // Destroys the model while its search is suspended at the gate. The task belongs to the test
    // and the held read owns its stream, so both can still run to their end.
    model.reset();
    gate.open();
    Testing::await(std::move(search));
    EXPECT_EQ(database.readCount(), 1);
}

TEST(SpotlightViewModel, AFailedReadIsReportedAndChangesNothing)
{
    LauncherDatabase database;
    SpotlightViewModel model;
    searchFor(model, u"Home"_s);
    ASSERT_EQ(model.results().size(), 1);

    // Added after the first search, which would have met it too, as "Homework" contains "Home".
    // The id is not a UUID, unlike those given to QuickAction::save, so the search for "Ho" runs
    // into a row that fails the read.
    database.database().write([](SQLite::Database &db) {
        db.exec("INSERT INTO quickActions VALUES ('broken', 'Homework', 'openFolder', 'folder', "
                "'/w', 9)");
    });
    const Testing::IssueCapture capture;
    QSignalSpy resultsChanged(&model, &SpotlightViewModel::resultsChanged);
    searchFor(model, u"Ho"_s);
    EXPECT_EQ(capture.messages().size(), 1);
    EXPECT_TRUE(resultsChanged.isEmpty());
    EXPECT_THAT(titles(model.results()), ElementsAre(u"Home"_s));
    EXPECT_EQ(selectedTitle(model), u"Home"_s);

    // Without any database the read fails the same way.
    SpotlightViewModel detached(SpotlightViewModel::databaseFetch(nullptr));
    searchFor(detached, u"Ho"_s);
    EXPECT_EQ(capture.messages().size(), 2);
    EXPECT_FALSE(detached.hasSearched());
}

// The highlight starts on the first of four rows, and selectionChanged must fire for real moves
// alone. {2, -4} goes down two to "Downloads", up two to "Desktop" and then ignores two presses,
// which gives 4 signals; {5} moves three times and ignores two, which gives 3.
TEST(SpotlightViewModel, ArrowKeysMoveTheHighlightWithinTheResultsWithoutWrapping)
{
    struct Case
    {
        const char *name;
        QList<int> presses; // positive: that many Down presses; negative: that many Up presses
        QString expected;
        int selectionSignals;
    };
    const Case cases[] = {
        {"down", {1}, u"Documents"_s, 1},
        {"down to the last", {3}, u"Home"_s, 3},
        {"down past the last", {5}, u"Home"_s, 3},
        {"up on the first", {-1}, u"Desktop"_s, 0},
        {"down then up", {2, -1}, u"Documents"_s, 3},
        {"up past the first", {2, -4}, u"Desktop"_s, 4},
    };
    const LauncherDatabase database({u"Home"_s, u"Documents"_s, u"Downloads"_s, u"Desktop"_s});
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SpotlightViewModel model;
        searchFor(model, u"o"_s);
        ASSERT_THAT(titles(model.results()),
                    ElementsAre(u"Desktop"_s, u"Documents"_s, u"Downloads"_s, u"Home"_s));
        // Created after the search so that the initial selection is not counted.
        QSignalSpy selectionChanged(&model, &SpotlightViewModel::selectionChanged);
        for (const int presses : testCase.presses) {
            for (int count = 0; count < std::abs(presses); ++count) {
                if (presses > 0)
                    model.downArrowKeyPressed();
                else
                    model.upArrowKeyPressed();
            }
        }
        EXPECT_EQ(selectedTitle(model), testCase.expected);
        EXPECT_EQ(selectionChanged.size(), testCase.selectionSignals);
    }

    SpotlightViewModel empty;
    QSignalSpy selectionChanged(&empty, &SpotlightViewModel::selectionChanged);
    empty.downArrowKeyPressed();
    empty.upArrowKeyPressed();
    EXPECT_EQ(empty.selection(), std::nullopt);
    EXPECT_TRUE(selectionChanged.isEmpty());
}

} // namespace
} // namespace Bifold
