/*
 * Drives the Spotlight view with simulated keys and clicks and checks what its model, list, label
 * and callbacks do in response. Launcher builds the chain: a temporary database, a model whose
 * fetch records the searched texts, and a shown view that reports performed titles and dismissals
 * back to it. Typing goes through the view's search delay, so those tests wait for resultsChanged,
 * while searchNow runs the search at once where the delay does not matter. KeyCounter sits on a
 * field to tell whether a key got through or was consumed by the view first.
 */
#include "Spotlight/Views/SpotlightView.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "Spotlight/SpotlightViewModel.h"
#include "TestSupport/Coroutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace Bifold {
namespace {

// A launcher database with one openFolder action per title, positioned in list order, and a
// fetch over it that records the text of every read it starts.
class Launcher
{
public:
    explicit Launcher(const QStringList &titles)
        : m_database(DatabasePool::openTemporary())
    {
        DatabaseMigrator migrator;
        registerFavoriteFoldersMigration(migrator);
        registerQuickActionsMigration(migrator);
        migrator.migrate(*m_database);
        m_database->write([&](SQLite::Database &db) {
            for (qsizetype index = 0; index < titles.size(); ++index)
                QuickAction::save(QUuid::createUuid(), titles[index], QuickActionKind::openFolder,
                                  u"folder"_s, titles[index], index, db);
        });
        model = std::make_unique<SpotlightViewModel>(
            [reads = m_reads, fetch = SpotlightViewModel::databaseFetch(m_database)](
                QString text, std::stop_token stop) {
                reads->append(text);
                return fetch(std::move(text), std::move(stop));
            });
        // The callbacks capture this, so a launcher must stay where it was built.
        view = std::make_unique<SpotlightView>(
            model.get(), [this](const QuickAction &action) { performed.append(action.title); },
            [this] { ++dismissals; });
        // isVisible() is true just for widgets whose window is shown, so the visibility checks in
        // the tests depend on this.
        view->show();
        field = view->findChild<QLineEdit *>();
        list = view->findChild<QListView *>();
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->text() == u"No actions")
                noActions = label;
        }
    }

    [[nodiscard]] const QStringList &reads() const { return *m_reads; }

    // Types into the field with real key events and waits for the debounced search to apply.
    void typeAndWait(const QString &text) const
    {
        // The spy is made before the typing so that it can't miss the signal. wait() runs the
        // event loop, which lets the delay timer fire.
        QSignalSpy results(model.get(), &SpotlightViewModel::resultsChanged);
        QTest::keyClicks(field, text);
        ASSERT_TRUE(results.wait(5000));
    }

    // Sets the query and runs the model's search directly, without the delay.
    void searchNow(const QString &text) const
    {
        // The view passes the field's text on to the model, so the query is current when search()
        // starts.
        field->setText(text);
        Testing::await(model->search());
    }

    [[nodiscard]] QString selectedTitle() const
    {
        const std::optional<QuickAction> action = model->selectedAction();
        return action ? action->title : QString();
    }

    // Declared before the view, and therefore destroyed after it, because the view holds a plain
    // pointer to the model.
    std::unique_ptr<SpotlightViewModel> model;
    std::unique_ptr<SpotlightView> view;
    QLineEdit *field = nullptr;
    QListView *list = nullptr;
    QLabel *noActions = nullptr;
    QStringList performed;
    int dismissals = 0;

private:
    std::shared_ptr<DatabasePool> m_database;
    std::shared_ptr<QStringList> m_reads = std::make_shared<QStringList>();
};

const QStringList folders = {u"Home"_s, u"Documents"_s, u"Downloads"_s, u"Desktop"_s};

// Counts the key presses that reach a widget after the application's filters.
class KeyCounter final : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // Returns false through the base class, so the counter watches without taking the key.
        return QObject::eventFilter(watched, event);
    }
};

TEST(SpotlightView, SearchesOnceForTheFullTextAfterTheLastKeystroke)
{
    Launcher launcher(folders);
    EXPECT_TRUE(launcher.reads().isEmpty()) << "showing with an empty query reads nothing";

    QSignalSpy results(launcher.model.get(), &SpotlightViewModel::resultsChanged);
    // The three keys are sent without waiting for the delay in between, so a single read for "dow"
    // is left. Separate searches would also have recorded "d" and "do".
    QTest::keyClicks(launcher.field, u"dow"_s);
    EXPECT_EQ(launcher.model->query(), u"dow"_s);
    EXPECT_TRUE(launcher.reads().isEmpty()) << "no read before the delay has passed";
    ASSERT_TRUE(results.wait(5000));
    EXPECT_THAT(launcher.reads(), ElementsAre(u"dow"_s));
    EXPECT_EQ(launcher.selectedTitle(), u"Downloads"_s);
    EXPECT_TRUE(launcher.list->isVisible());

    // While the next search waits, the previous results stay on screen.
    QTest::keyClick(launcher.field, Qt::Key_N);
    EXPECT_TRUE(launcher.list->isVisible());
    EXPECT_EQ(launcher.model->results().size(), 1);
}

TEST(SpotlightView, NeverSearchesBeforeTheDelayHasPassedSinceTheLastKeystroke)
{
    Launcher launcher(folders);
    // Each keystroke gives a new query whose search is awaited; a timer that fires a little
    // early does so on most of them.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_O, Qt::Key_W, Qt::Key_N, Qt::Key_L}) {
        QSignalSpy results(launcher.model.get(), &SpotlightViewModel::resultsChanged);
        QElapsedTimer sinceKeystroke;
        // The clock starts before the key is sent, so the measured time can't be shorter than the
        // view's own wait; a value below searchDelay means that the search ran early.
        sinceKeystroke.start();
        QTest::keyClick(launcher.field, key);
        ASSERT_TRUE(results.wait(5000));
        EXPECT_GE(sinceKeystroke.elapsed(), SpotlightView::searchDelay.count());
    }
    EXPECT_THAT(launcher.reads(), ElementsAre(u"d"_s, u"do"_s, u"dow"_s, u"down"_s, u"downl"_s));
}

TEST(SpotlightView, EmptyingTheFieldClearsTheResultsAtOnce)
{
    Launcher launcher(folders);
    launcher.typeAndWait(u"do"_s);
    ASSERT_TRUE(launcher.list->isVisible());
    const qsizetype readsBefore = launcher.reads().size();

    // The first Backspace leaves "d" and starts the delay; the second empties the field, which has
    // to clear the results directly and drop the pending search. The unchanged read count shows
    // that "d" was not searched.
    QTest::keyClick(launcher.field, Qt::Key_Backspace);
    QTest::keyClick(launcher.field, Qt::Key_Backspace);
    EXPECT_TRUE(launcher.model->results().isEmpty());
    EXPECT_FALSE(launcher.model->hasSearched());
    EXPECT_FALSE(launcher.list->isVisible());
    EXPECT_FALSE(launcher.noActions->isVisible());
    EXPECT_EQ(launcher.reads().size(), readsBefore);
}

TEST(SpotlightView, SizesTheListByItsResultsAndShowsNoActionsWhenNothingMatches)
{
    QStringList titles = {u"Solo"_s, u"Alpha"_s, u"Alpine"_s, u"Alps"_s};
    for (int number = 1; number <= 20; ++number)
        titles.append(u"Item %1"_s.arg(number, 2, 10, QChar(u'0')));
    Launcher launcher(titles);
    struct Case
    {
        QString text;
        int rows;
        int height;
    };
    // A row is 32 pixels high, so 3 rows give 96. Twenty rows would need 640, but the list stops
    // growing at 320, the height of ten rows.
    const Case cases[] = {{u"Solo"_s, 1, 32}, {u"Alp"_s, 3, 96}, {u"Item"_s, 20, 320}};
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        launcher.searchNow(testCase.text);
        ASSERT_EQ(launcher.model->results().size(), testCase.rows);
        EXPECT_TRUE(launcher.list->isVisible());
        EXPECT_FALSE(launcher.noActions->isVisible());
        EXPECT_EQ(launcher.list->height(), testCase.height);
    }

    launcher.searchNow(u"zzz"_s);
    EXPECT_TRUE(launcher.noActions->isVisible());
    EXPECT_FALSE(launcher.list->isVisible());
}

TEST(SpotlightView, MovesTheHighlightWithArrowKeysAndKeepsItCentred)
{
    QStringList titles;
    for (int number = 1; number <= 20; ++number)
        titles.append(u"Item %1"_s.arg(number, 2, 10, QChar(u'0')));
    Launcher launcher(titles);
    launcher.searchNow(u"Item"_s);
    // The highlight starts at "Item 01". Twelve presses reach "Item 13", Shift+Down goes on to
    // "Item 14" because Shift does not exempt an arrow key, and Up returns to "Item 13".
    for (int press = 0; press < 12; ++press)
        QTest::keyClick(launcher.field, Qt::Key_Down);
    QTest::keyClick(launcher.field, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(launcher.field, Qt::Key_Up);
    EXPECT_EQ(launcher.selectedTitle(), u"Item 13"_s);

    // Index 12 is "Item 13", far enough from both ends for the list to centre it. In a viewport
    // 320 pixels high, a centred 32-pixel row spans 144 to 175 around the centre at 160.
    const QRect row = launcher.list->visualRect(launcher.list->model()->index(12, 0));
    const int centre = launcher.list->viewport()->height() / 2;
    EXPECT_TRUE(row.top() <= centre && centre <= row.bottom())
        << "row " << row.top() << "-" << row.bottom() << ", centre " << centre;
}

TEST(SpotlightView, ReturnPerformsTheHighlightedActionOnceAndEscapeAfterItDoesNothing)
{
    Launcher launcher(folders);
    KeyCounter counter;
    launcher.field->installEventFilter(&counter);

    // Nothing highlighted yet: Return does nothing, yet is taken.
    QTest::keyClick(launcher.field, Qt::Key_Return);
    EXPECT_TRUE(launcher.performed.isEmpty());

    launcher.searchNow(u"do"_s);
    // Moves from "Documents" to "Downloads". The first Return performs that action, and from then
    // on the second Return, the keypad Enter and the Escape are taken without effect.
    QTest::keyClick(launcher.field, Qt::Key_Down);
    QTest::keyClick(launcher.field, Qt::Key_Return);
    QTest::keyClick(launcher.field, Qt::Key_Return);
    QTest::keyClick(launcher.field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(launcher.field, Qt::Key_Escape);
    EXPECT_THAT(launcher.performed, ElementsAre(u"Downloads"_s));
    EXPECT_EQ(launcher.dismissals, 0);
    EXPECT_EQ(counter.presses, 0) << "every handled key is consumed";
}

TEST(SpotlightView, EscapeDismissesOnceAndKeypadEnterPerforms)
{
    {
        Launcher launcher(folders);
        // One Escape dismisses and ends this view's work, so the second Escape and the later
        // Return change nothing. Performing an action needs a fresh launcher, hence the inner
        // scope.
        QTest::keyClick(launcher.field, Qt::Key_Escape);
        QTest::keyClick(launcher.field, Qt::Key_Escape);
        launcher.searchNow(u"home"_s);
        QTest::keyClick(launcher.field, Qt::Key_Return);
        EXPECT_EQ(launcher.dismissals, 1);
        EXPECT_TRUE(launcher.performed.isEmpty());
    }
    Launcher launcher(folders);
    launcher.searchNow(u"home"_s);
    QTest::keyClick(launcher.field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_THAT(launcher.performed, ElementsAre(u"Home"_s));
}

TEST(SpotlightView, LeavesKeysWithCtrlAltOrMetaAndKeysOfOtherWindowsAlone)
{
    Launcher launcher(folders);
    launcher.searchNow(u"o"_s);
    ASSERT_EQ(launcher.selectedTitle(), u"Desktop"_s);
    KeyCounter counter;
    launcher.field->installEventFilter(&counter);

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // The view's own keys pass through when held with Ctrl, Alt or Meta, and a plain letter passes
    // so that it can be typed.
    const Case passing[] = {
        {Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Up, Qt::ControlModifier},
        {Qt::Key_Down, Qt::AltModifier},     {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Return, Qt::MetaModifier},  {Qt::Key_Escape, Qt::AltModifier},
        {Qt::Key_A, Qt::NoModifier},
    };
    for (const Case &testCase : passing) {
        counter.presses = 0;
        QTest::keyClick(launcher.field, testCase.key, testCase.modifiers);
        EXPECT_GT(counter.presses, 0) << "key " << testCase.key << " reaches the field";
    }

    // A key sent to another window must pass although the launcher is still shown, so the view has
    // to tell which window a key belongs to before taking it.
    QWidget otherWindow;
    auto *otherField = new QLineEdit(&otherWindow);
    otherWindow.show();
    KeyCounter otherCounter;
    otherField->installEventFilter(&otherCounter);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}) {
        otherCounter.presses = 0;
        QTest::keyClick(otherField, key);
        EXPECT_GT(otherCounter.presses, 0) << "key " << key << " reaches the other window";
    }

    EXPECT_EQ(launcher.selectedTitle(), u"Desktop"_s);
    EXPECT_TRUE(launcher.performed.isEmpty());
    EXPECT_EQ(launcher.dismissals, 0);
}

TEST(SpotlightView, AClickPerformsTheClickedRowWithoutMovingTheHighlight)
{
    Launcher launcher(folders);
    launcher.searchNow(u"o"_s); // Desktop, Documents, Downloads, Home
    const QRect third = launcher.list->visualRect(launcher.list->model()->index(2, 0));
    // visualRect() gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself. The second click finds an action already performed and adds nothing.
    QTest::mouseClick(launcher.list->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseClick(launcher.list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_THAT(launcher.performed, ElementsAre(u"Downloads"_s));
    EXPECT_EQ(launcher.selectedTitle(), u"Desktop"_s);
}

} // namespace
} // namespace Bifold
