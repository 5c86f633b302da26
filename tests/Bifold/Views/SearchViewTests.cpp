/*
 * Plays a search from start to end without a real disk: the tests press keys and buttons on a
 * sheet, a scripted client hands out the hits, and the sheet's callbacks write into lists and
 * counters. A producer, picked by the order in which searches began, sends hits and the end of its
 * search, and the model passes them to the sheet's table and status line. What is sent need not
 * have arrived when the send returns, so the tests wait on the model's signals before they read
 * results. The last test drives the sheet through a window model instead, which owns the search
 * and decides whether the sheet exists.
 */
#include "Bifold/Views/Sheets/SearchView.h"

#include "Bifold/ViewModel/SearchViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/Sheets.h"
#include "Bifold/Views/Sheets/MiddleElidedLabel.h"
#include "Bifold/Views/Sheets/SearchCells.h"
#include "Bifold/Views/Sheets/SearchHitsTableModel.h"
#include "SurfaceTestSupport.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

// A search sheet over a scripted search, opened over a plain window; what it hands back is
// recorded.
class SearchSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_parent.show();
        m_model = std::make_shared<SearchViewModel>(fileURL("/home/u/"), false, m_disk.client());
        m_view =
            new SearchView(m_model,
                           {.goToFile = [this](const SearchHit &hit) { m_wentTo.append(hit.name); },
                            .feedToListbox =
                                [this](const QString &pattern, const QList<SearchHit> &hits) {
                                    m_fedPatterns.append(pattern);
                                    m_fedHits.append(hits.size());
                                },
                            .close = [this] { ++m_closes; }},
                           &m_parent);
        // Shown only once the callbacks are in place; the keys sent later need a window handle,
        // which the sheet has after it is shown.
        openSheet(m_view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    }

    // A removed sheet stops its search, which ends on a later turn of the event loop: the test
    // lets it end, as the program's loop would.
    void TearDown() override
    {
        // Deleted here and not left to m_parent, which outlives the lists the callbacks write to.
        // In a test that has deleted the sheet already, the QPointer is null and this does
        // nothing.
        delete m_view;
        waitUntilStopped();
    }

    // Matches the exact text of the button. A missing one records a failure and gives nullptr,
    // which the callers dereference at once.
    [[nodiscard]] QPushButton *button(const QString &text) const
    {
        for (QPushButton *button : m_view->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    [[nodiscard]] PlainTextLabel *statusLine() const
    {
        // Relies on the order of the sheet's children: the status line has to be the last
        // PlainTextLabel found. Another one added behind it would be taken in its place.
        const auto labels = m_view->findChildren<PlainTextLabel *>();
        return labels.last();
    }

    // Sends one batch of hits for the search with this zero-based number, counted in the order the
    // searches were started: 0 is the first, even after a second has begun.
    void send(qsizetype search, std::initializer_list<const char *> paths)
    {
        QList<SearchHit> hits;
        for (const char *path : paths)
            hits.append(searchHit(path, false, 10));
        m_disk.searchProducer(search).send(SearchEvent::makeHits(std::move(hits)));
    }

    // Waits until the model holds at least count hits, and returns at once if it does already. On
    // a timeout ASSERT_TRUE leaves only this helper, so the calling test goes on with fewer hits.
    void waitForHits(qsizetype count)
    {
        QSignalSpy changed(m_model.get(), &SearchViewModel::hitsChanged);
        while (m_model->hits().size() < count)
            ASSERT_TRUE(changed.wait());
    }

    void waitUntilStopped()
    {
        // The spy exists before the state is first read, and the state is read again after each
        // signal, so the loop ends on the state and not on a number of signals.
        QSignalSpy searching(m_model.get(), &SearchViewModel::isSearchingChanged);
        // Generous: a run of 100,000 hits checked by the model tester is slow under sanitizers.
        while (m_model->isSearching())
            ASSERT_TRUE(searching.wait(60'000));
    }

    // Declared first, so it is built before the model and destroyed after everything below.
    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    QWidget m_parent;
    // The fixture keeps its own share, so the model can still be asked whether it is searching
    // after the sheet is gone.
    std::shared_ptr<SearchViewModel> m_model;
    QPointer<SearchView> m_view;
    QStringList m_wentTo;
    QStringList m_fedPatterns;
    // Runs parallel to m_fedPatterns: one count of hits for each feed.
    QList<qsizetype> m_fedHits;
    int m_closes = 0;
};

TEST_F(SearchSheetTest, StartsFromEitherFieldAndShowsTheRunningCount)
{
    EXPECT_EQ(m_view->size(), QSize(SearchView::sheetWidth, SearchView::sheetHeight));
    EXPECT_EQ(m_view->focusWidget(), m_view->patternField());
    EXPECT_FALSE(statusLine()->isVisible());
    EXPECT_FALSE(button(u"Feed to Listbox"_s)->isEnabled());
    EXPECT_FALSE(button(u"Stop"_s)->isEnabled());
    EXPECT_TRUE(button(u"Start search"_s)->isEnabled());
    const auto *folder = m_view->findChild<MiddleElidedLabel *>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->fullText(), u"/home/u/"_s);

    // With the old text selected, the typed letter replaces it, and the pattern is exactly "a".
    m_view->patternField()->selectAll();
    // Keys go to the window and not to a field, so the focus decides who gets them, as it does for
    // a user.
    QTest::keyClick(m_view->windowHandle(), Qt::Key_A);
    EXPECT_EQ(m_model->pattern(), u"a"_s);
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(m_disk.searchRequests().size(), 1);
    EXPECT_EQ(m_disk.searchRequests().first().pattern, u"a"_s);
    EXPECT_TRUE(m_model->isSearching());
    EXPECT_FALSE(button(u"Start search"_s)->isEnabled());
    EXPECT_TRUE(button(u"Stop"_s)->isEnabled());

    // Return in either field while it runs starts nothing.
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    // The focus stays here to the end of the test, which is why the Z typed after the search lands
    // in the text field.
    m_view->textField()->setFocus();
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(m_disk.searchRequests().size(), 1);

    send(0, {"/home/u/a1", "/home/u/a2", "/home/u/sub/a3"});
    waitForHits(3);
    EXPECT_TRUE(statusLine()->isVisible());
    EXPECT_EQ(statusLine()->text(), u"Searching… 3 found"_s);
    m_disk.searchProducer(0).send(SearchEvent::makeSkippedFolder());
    m_disk.searchProducer(0).finish();
    waitUntilStopped();
    EXPECT_EQ(statusLine()->text(), u"3 found. 1 folder could not be read."_s);

    // After the end, Return in the text field starts again with the fields as they are.
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Z);
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(m_disk.searchRequests().size(), 2);
    EXPECT_EQ(m_disk.searchRequests().last().containingText, u"z"_s);
    // The hits of the first search are gone as soon as the second starts, before it has sent
    // anything.
    EXPECT_TRUE(m_model->hits().isEmpty());
    EXPECT_TRUE(m_wentTo.isEmpty() && m_fedPatterns.isEmpty() && m_closes == 0);
}

TEST_F(SearchSheetTest, FeedStopsTheSearchWaitsForItAndHandsOverWhatWasFound)
{
    // Setting a line edit's text from code emits textChanged but not textEdited. The model is set
    // as well, so the test does not depend on which of them the sheet listens to.
    m_view->patternField()->setText(u"a*"_s);
    m_model->setPattern(u"a*"_s);
    button(u"Start search"_s)->click();
    send(0, {"/home/u/a1", "/home/u/a2"});
    waitForHits(2);
    // Edited after the start: the feed must still hand over "a*", the pattern the hits were found
    // with.
    m_model->setPattern(u"edited"_s);
    // Runs to its first wait and comes back with the search not yet ended, so the calls below fall
    // into the middle of the feed.
    QCoro::Task<> feeding = m_view->feedToListboxButtonTapped();
    // Escape, Close and a second feed while the feed waits leave nothing more.
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Escape);
    m_view->closeButtonTapped();
    static_cast<void>(m_view->feedToListboxButtonTapped());
    await(std::move(feeding));
    EXPECT_EQ(m_fedPatterns, QStringList{u"a*"_s});
    EXPECT_EQ(m_fedHits, QList<qsizetype>{2});
    EXPECT_EQ(m_closes, 0);
    EXPECT_FALSE(m_model->isSearching());
    EXPECT_TRUE(m_view->isVisible()) << "the window closes it";
}

TEST_F(SearchSheetTest, ReturnInTheTableGoesToTheSelectedHitOrPassesOn)
{
    button(u"Start search"_s)->click();
    send(0, {"/home/u/a1", "/home/u/a2"});
    waitForHits(2);
    m_view->table()->setFocus();
    // The first hit comes with the cursor on it; the case here is no row selected.
    EXPECT_TRUE(m_view->table()->selectionModel()->isRowSelected(0));
    // Checks the way from model to table: clearing the cursor clears the selection. Selecting a
    // row further down checks the way back.
    m_model->setCursorID(std::nullopt);
    EXPECT_FALSE(m_view->table()->selectionModel()->hasSelection());
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(m_wentTo.isEmpty());
    EXPECT_FALSE(button(u"Go to File"_s)->isEnabled());

    m_view->table()->selectRow(1);
    EXPECT_EQ(m_model->cursorID(), std::optional(u"/home/u/a2"_s));
    EXPECT_TRUE(button(u"Go to File"_s)->isEnabled());
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(m_wentTo, QStringList{u"a2"_s});
    // The way out is taken once.
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Return);
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(m_wentTo.size(), 1);
    EXPECT_EQ(m_closes, 0);
    // No finish is sent in this test and Stop is not pressed, so this wait ends only if leaving
    // the sheet stopped the search.
    waitUntilStopped();
}

TEST_F(SearchSheetTest, EscapeAndACloseAreCloseOnce)
{
    QTest::keyClick(m_view->windowHandle(), Qt::Key_Escape);
    // The close callback only counts here, so the sheet is still alive after Escape and can be
    // closed a second time.
    m_view->close();
    EXPECT_EQ(m_closes, 1);
}

TEST_F(SearchSheetTest, ANewStartNeverMixesInHitsOfTheOldOne)
{
    button(u"Start search"_s)->click();
    send(0, {"/home/u/old1"});
    waitForHits(1);
    button(u"Stop"_s)->click();
    waitUntilStopped();
    button(u"Start search"_s)->click();
    ASSERT_EQ(m_disk.searchRequests().size(), 2);
    EXPECT_TRUE(m_model->hits().isEmpty());
    // The late hit of the stopped search is sent ahead of the new one. If it got through, it would
    // be the first hit and the final count would be 2.
    send(0, {"/home/u/old2"});
    send(1, {"/home/u/new"});
    waitForHits(1);
    // Ending the search before counting leaves no hit on its way that could arrive after the
    // checks.
    m_disk.searchProducer(1).finish();
    waitUntilStopped();
    ASSERT_EQ(m_model->hits().size(), 1);
    EXPECT_EQ(m_model->hits().first().name, u"new"_s);
    EXPECT_EQ(m_view->tableModel()->rowCount(), 1);
}

TEST_F(SearchSheetTest, DestroyingTheSheetStopsTheSearch)
{
    button(u"Start search"_s)->click();
    ASSERT_TRUE(m_model->isSearching());
    // Also sets m_view to null, so TearDown does not delete the sheet twice.
    delete m_view;
    waitUntilStopped();
    EXPECT_FALSE(m_model->isSearching());
}

TEST_F(SearchSheetTest, ManyHitsAreInsertedWithoutAReset)
{
    // Checks the model's signals and indexes on every change and aborts the program at the first
    // inconsistency.
    QAbstractItemModelTester tester(m_view->tableModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(m_view->tableModel(), &QAbstractItemModel::modelReset);
    // The second round starts with 100,000 rows in the table, so emptying it has to do without a
    // reset too.
    for (int round = 0; round < 2; ++round) {
        button(u"Start search"_s)->click();
        const qsizetype search = m_disk.searchRequests().size() - 1;
        constexpr int batches = 10;
        constexpr int perBatch = 10'000;
        for (int batch = 0; batch < batches; ++batch) {
            QList<SearchHit> hits;
            hits.reserve(perBatch);
            for (int index = 0; index < perBatch; ++index) {
                // Numbers run on across batches: batch 3, index 7 gives "/home/u/f30007". The
                // folder with its slash is 8 characters, so mid(8) below leaves "f30007".
                const QString path = u"/home/u/f"_s + QString::number(batch * perBatch + index);
                hits.append(SearchHit{.url = FileURL::fromPath(path),
                                      .name = path.mid(8),
                                      .parentPath = u"/home/u"_s,
                                      .isDirectory = false,
                                      .isSymlink = false,
                                      .size = 0,
                                      .modified = std::nullopt});
            }
            m_disk.searchProducer(search).send(SearchEvent::makeHits(std::move(hits)));
        }
        m_disk.searchProducer(search).finish();
        waitUntilStopped();
        EXPECT_EQ(m_view->tableModel()->rowCount(), batches * perBatch);
    }
    EXPECT_EQ(resets.size(), 0);
    // The last hit has number 9 * 10,000 + 9,999 = 99,999, and its row is the same, as rows keep
    // the order in which hits were sent.
    EXPECT_EQ(m_view->tableModel()->rowOf(u"/home/u/f99999"_s), std::optional(99'999));
}

// Zero is a value and absence is not: a size of 0 and a default timestamp both give text, while
// nullopt gives an empty cell.
TEST(SearchCells, SizeAndDateShowNothingWhenAbsentAndZeroSpelledOut)
{
    EXPECT_EQ(sizeCell(std::nullopt), QString());
    EXPECT_EQ(sizeCell(0), u"Zero KB"_s);
    EXPECT_EQ(dateCell(std::nullopt), QString());
    EXPECT_FALSE(dateCell(Timestamp{}).isEmpty());
}

// The window's binding: the sheet opens while the model holds a search; Close clears it.
class SearchBindingTest : public SurfaceTest
{};

TEST_F(SearchBindingTest, SearchSheetFollowsTheWindowModel)
{
    m_window->searchKeyPressed();
    ASSERT_NE(m_window->search(), nullptr);
    QPointer<SearchView> sheet = shown<SearchView>();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(m_window->search(), nullptr);
    // Runs the pending deferred deletes, which would otherwise wait for the event loop; until then
    // the closed sheet may still exist and the QPointer is not null.
    deleteClosed();
    EXPECT_TRUE(sheet.isNull());

    m_window->searchKeyPressed();
    sheet = shown<SearchView>();
    ASSERT_TRUE(sheet);
    // The other direction: the window model drops the search, and the sheet has to go without any
    // key or click.
    m_window->setSearch(nullptr);
    deleteClosed();
    EXPECT_TRUE(sheet.isNull());
}

} // namespace
} // namespace Bifold::Testing
