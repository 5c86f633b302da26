/*
 * Opens real main windows through one app object and checks what they share and what they keep
 * apart. The fixture fills in the dependencies, prepares the database and then builds the app, in
 * that order, so that each window finds its surroundings ready. The tests then act on a window's
 * model or trigger a menu action and read the outcome from the views, the list of open windows and
 * a counter that stands in for quitting. View updates may need a turn of the event loop, so the
 * tests process events before they look.
 */
#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Panel/FavoritesBar.h"
#include "Bifold/Views/Panel/FilePanelView.h"
#include "Bifold/Views/VarnelView.h"
#include "Bifold/Views/Window/VarnelKeyMonitor.h"
#include "BifoldApp/BifoldApp.h"
#include "MenuCommands.h"
#include "Settings/AppIconClient.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::menuCommand;

using Anchor = FilePanelViewModel::CursorAnchor;

VarnelView *contentOf(const QMainWindow *window)
{
    auto *view = qobject_cast<VarnelView *>(window->centralWidget());
    Q_ASSERT_X(view != nullptr, "contentOf", "a main window shows a VarnelView");
    return view;
}

QStringList titles(const QList<FavoriteButton> &buttons)
{
    QStringList result;
    for (const FavoriteButton &button : buttons)
        result.append(button.title);
    return result;
}

// The sheets and alerts a window shows.
QList<QDialog *> shownSheets(const QWidget *window)
{
    QList<QDialog *> shown;
    // findChildren() searches the whole object tree under the window and also returns hidden
    // dialogs, hence the visibility check.
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            shown.append(dialog);
    }
    return shown;
}

// Real main windows over the test home folder and its files, sharing the database that
// prepareBifold() installs, as the program runs them.
class MainWindowTest : public testing::Test
{
protected:
    MainWindowTest()
    {
        // These replacements must be in place before prepareBifold() and the app are run, since
        // both work on the dependencies that are current at that moment.
        m_dependencies->diskClient = DiskClient::live();
        m_dependencies->userDefaults = UserDefaults::inMemory();
        m_dependencies->set(AppIconClient::preview());
        // A constructor can use the EXPECT macros but not the ASSERT ones, which return from the
        // function. A failure here is therefore recorded while the fixture goes on.
        EXPECT_EQ(prepareBifold(), std::nullopt);
        // Quit only raises a counter, so the test process survives it and a test can check how
        // often it was asked for.
        m_app.emplace(BifoldApp::Options{.makeContent = {},
                                         .helpSections = [] { return QList<HelpSection>{}; },
                                         .quit = [this] { ++m_quits; }});
    }

    ~MainWindowTest() override
    {
        // The app goes first, while the dependencies still stand. Objects it left to deleteLater()
        // are then deleted here, as no event loop will run to do it.
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new main window, shown.
    QMainWindow *newWindow()
    {
        QMainWindow *window = m_app->newWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Declared before m_app, so that it is built earlier and destroyed later than the app.
    ScopedDependencies m_dependencies{Dependencies::test()};
    int m_quits = 0;
    std::optional<BifoldApp> m_app;
};

TEST_F(MainWindowTest, EachWindowHasItsOwnModelAndAFavoriteAddedInOneShowsInTheOther)
{
    ASSERT_TRUE(QDir().mkpath(Testing::testHome() + u"/Projects"_s));
    VarnelView *first = contentOf(newWindow());
    VarnelView *second = contentOf(newWindow());
    ASSERT_NE(&first->model(), &second->model());

    Testing::await(first->model().left().open(
        FileURL::fromPath(Testing::testHome() + u"/Projects/"_s), Anchor::top()));
    ASSERT_TRUE(first->model().canAddFavorite(PanelSide::left));
    // The spy exists before the button is tapped, so that wait() below can react to changes that
    // come after it.
    QSignalSpy changed(&second->model(), &VarnelViewModel::favoriteButtonsChanged);
    first->model().addFavoriteButtonTapped(PanelSide::left);

    const FavoritesBar *bar = second->panelView(PanelSide::right)->favoritesBar();
    // The bar is checked before each wait, because the favorite may already be there. When no
    // signal comes within the wait's time limit, the loop ends and the expectation below reports
    // the titles found.
    while (!titles(bar->favorites()).contains(u"Projects"_s) && changed.wait()) {
    }
    EXPECT_TRUE(titles(bar->favorites()).contains(u"Projects"_s))
        << titles(bar->favorites()).join(u", "_s).toStdString();
}

TEST_F(MainWindowTest, QuitWhileAWindowShowsTheEditorClosesNothing)
{
    QMainWindow *first = newWindow();
    QMainWindow *second = newWindow();
    VarnelViewModel &model = contentOf(first)->model();
    model.setFileText(std::make_shared<FileTextViewModel>(
        FileURL::fromPath(Testing::testHome() + u"/notes.txt"_s), FileTextMode::edit,
        FileTextContents{.text = u"draft"_s}));
    model.fileText()->setText(u"draft, not saved yet"_s);
    QCoreApplication::processEvents();
    const QList<QDialog *> sheets = shownSheets(first);
    ASSERT_EQ(sheets.size(), 1);
    // A QPointer turns null when its dialog is deleted, so the checks below can tell a destroyed
    // editor from a hidden one without touching freed memory.
    const QPointer<QDialog> editor = sheets.front();

    // Quit comes from the window without the editor, then the window with it is closed directly.
    // Both must be refused. Sending the deferred deletions brings out a window or sheet that was
    // wrongly given up.
    menuCommand(second, u"Quit"_s)->trigger();
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_app->mainWindows(), (QList<QMainWindow *>{first, second}));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());
    ASSERT_NE(model.fileText(), nullptr);
    EXPECT_EQ(model.fileText()->text(), u"draft, not saved yet"_s);
    EXPECT_EQ(m_quits, 0);

    // Once the editor is closed, Quit goes through.
    model.setFileText(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownSheets(first).isEmpty());
    menuCommand(second, u"Quit"_s)->trigger();
    EXPECT_TRUE(m_app->mainWindows().isEmpty());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(MainWindowTest, NoShortcutOfAMainWindowIsAWindowKeyOrCtrlQ)
{
    const QMainWindow *window = newWindow();
    QList<QKeySequence> shortcuts;
    for (const QAction *action : window->findChildren<QAction *>())
        shortcuts.append(action->shortcuts());
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>())
        shortcuts.append(shortcut->keys());
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        shortcuts.append(button->shortcut());
    // The menus and the function-key bar at least.
    EXPECT_TRUE(shortcuts.contains(QKeySequence(Qt::CTRL | Qt::Key_N)));
    EXPECT_TRUE(shortcuts.contains(QKeySequence(Qt::Key_F5)));

    for (const QKeySequence &shortcut : std::as_const(shortcuts)) {
        if (shortcut.isEmpty())
            continue;
        const std::string text = shortcut.toString(QKeySequence::PortableText).toStdString();
        // With a single key press in the sequence, shortcut[0] below stands for the whole
        // shortcut.
        EXPECT_EQ(shortcut.count(), 1) << text;
        const QKeyCombination combination = shortcut[0];
        // The shortcut is turned into the key press that would trigger it. An empty answer from
        // keyFor() means the monitor does not claim that key, so the two cannot compete.
        const QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        EXPECT_EQ(VarnelKeyMonitor::keyFor(press), std::nullopt) << text;
        EXPECT_NE(shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q)) << text;
    }
}

} // namespace
} // namespace Bifold
