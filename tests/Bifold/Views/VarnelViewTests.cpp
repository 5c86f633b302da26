/*
 * Drives a shown VarnelView with synthetic keys and clicks and checks that the keyboard focus, the
 * active panel and the state held by the view model stay in step. SetUp puts scripted or recording
 * disk, workspace and icon clients in place before a view exists; show() then builds the view and
 * waits until both listings have arrived. Input goes to the native window, settle() or qWaitFor
 * turns the event loop, and results are read from the model, from QApplication::focusWidget() and
 * from the recorded calls. A test that goes on after raising a prompt clears or closes it first.
 */
#include "Bifold/Views/VarnelView.h"

#include "Bifold/Support/HomeDirectory.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Panel/FavoriteChip.h"
#include "Bifold/Views/Panel/FavoritesBar.h"
#include "Bifold/Views/Panel/FilePanelView.h"
#include "Bifold/Views/Panel/PanelPathLabel.h"
#include "Bifold/Views/Panel/PanelTableView.h"
#include "Bifold/Views/Window/FunctionKeyBar.h"
#include "Bifold/Views/Window/PaneSplitter.h"
#include "Settings/AppIconClient.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

using namespace Testing;

// Polls the stop token every 5 ms and sets the flag once a stop was requested, so a set flag
// proves that the request arrived. Both parameters are taken by value: the coroutine frame holds
// its own copies and can outlive the caller and whoever stored the function.
QCoro::Task<bool> answerOnceStopped(std::stop_token stop, std::shared_ptr<bool> ended)
{
    while (!stop.stop_requested())
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    *ended = true;
    co_return false;
}

// A main window's content over a scripted disk: both panels start in the home folder, which
// holds two files and a folder (and the row that goes up); the desktop's opens are recorded and
// answer as told.
class VarnelViewTest : public testing::Test
{
protected:
    // The clients are replaced before any view is made, because making a view also starts its
    // model, which already asks for access, folders and listings.
    void SetUp() override
    {
        m_home = QString::fromUtf8(homeDirectoryPath());
        // url() joins the home path and a relative name without a separator, so the path has to
        // end in a slash: "/home/u/" + "a.txt".
        if (!m_home.endsWith(u'/'))
            m_home.append(u'/');
        m_dependencies->diskClient = m_disk.client();
        m_dependencies->diskClient.hasFullDiskAccess = [](std::stop_token) -> QCoro::Task<bool> {
            co_return true;
        };
        // The empty relative path gives the home folder itself. It is the single built-in folder,
        // so a click on the first favorite chip is expected to lead back to the home listing.
        m_dependencies->diskClient.builtInFolders = [this] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, url(u""_s)}};
        };
        m_dependencies->workspaceClient.open = [this](FileURL file) -> QCoro::Task<bool> {
            // The file is recorded before the answer, so a refused open shows up in the list too.
            // m_opens is read when the call runs, which lets a test change the answer between two
            // keys.
            m_opened.append(file);
            co_return m_opens;
        };
        m_dependencies->workspaceClient.openWith =
            [this](FileURL file, FileURL application) -> QCoro::Task<bool> {
            m_openedWith.append({file, application});
            co_return m_opens;
        };
        // The folder is not recorded: the tests look only at how a refusal is reported.
        m_dependencies->workspaceClient.openInTerminal = [this](FileURL) -> QCoro::Task<bool> {
            co_return m_opens;
        };
        // The first test expects the icon to be applied once during start-up, so the recorder has
        // to be set before the view is made.
        AppIconClient icons;
        icons.apply = [this](AppIconChoice choice) { m_appliedIcons.append(choice); };
        m_dependencies->set(icons);
        bootstrapDatabase(*m_dependencies);
        // The row counts that the tests wait for come from these listings: three entries and the
        // row that goes up make 4 for the home folder, one entry and that row make 2 for "sub".
        m_disk.setListing(PanelLocation::directory(url(u""_s)),
                          snapshot(entries({"a.txt", "b.txt", "sub/"}), u"/"_s));
        m_disk.setListing(PanelLocation::directory(url(u"sub"_s)), snapshot(entries({"c.txt"})));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
    }

    // Destroys the view while the scripted clients and the lists their lambdas write to through
    // `this` still exist.
    void TearDown() override { m_view.reset(); }

    // The name is handed over as encoded path bytes, not as a URL, so a "%20" in it stays three
    // literal characters. The copy path check relies on this.
    [[nodiscard]] FileURL url(const QString &relative) const
    {
        return FileURL::fromEncodedPath((m_home + relative).toStdString());
    }

    // Makes the view (after `before`, when given), shows it and waits for both panels' rows.
    void show(const std::function<void(VarnelView &)> &before = {})
    {
        m_view = std::make_unique<VarnelView>();
        // With an odd width the two panes may not divide evenly, which is why the test of equal
        // panels allows a difference of one pixel.
        m_view->resize(1201, 600);
        // The callback sees a complete view that has no exposed or active window yet, so it can
        // test what is remembered until the first show.
        if (before)
            before(*m_view);
        m_view->show();
        // A failed ASSERT leaves show() alone, not the test that called it; the test body goes on
        // after the failure is recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // QApplication::focusWidget() reports a widget of the active window, so the focus checks
        // would fail in a window that is merely visible.
        QApplication::setActiveWindow(m_view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        // The listings arrive asynchronously. Without this wait a test could set a cursor on a row
        // that is not there yet.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return model().left().rows().size() == 4 && model().right().rows().size() == 4;
        }));
        settle();
    }

    // Needs a view: m_view is null until show() or the test itself has made one.
    [[nodiscard]] VarnelViewModel &model() const { return m_view->model(); }
    [[nodiscard]] PanelTableView *table(PanelSide side) const
    {
        return m_view->panelView(side)->tableView();
    }

    // Several turns, because handling one event can post another, such as a focus change after a
    // sheet closes. It does not wait for work that is still under way; the tests use qWaitFor for
    // that.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // The key goes to the window and not to a chosen widget, so shortcuts and the current focus
    // decide who gets it, as with a real keyboard.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_view->windowHandle(), key, modifiers);
        settle();
    }
    // Clicks the window at the centre of the widget, so the press reaches whatever lies on top
    // there. The widget has to be a descendant of the view, or mapTo has no valid result.
    void click(QWidget *widget)
    {
        QTest::mouseClick(m_view->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(m_view.get(), widget->rect().center()));
        settle();
    }

    // The one visible dialog of the window of type T, or nullptr.
    template <typename T> [[nodiscard]] T *shownDialog() const
    {
        // The search goes through the whole tree of children and skips hidden dialogs, so one that
        // was closed but not yet deleted is not taken for an open one.
        for (T *dialog : m_view->findChildren<T *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the dependencies, declared first, outlive the
    // scripted disk and the view.
    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    QString m_home;
    QList<FileURL> m_opened;
    QList<std::pair<FileURL, FileURL>> m_openedWith;
    // The shared answer of open, openWith and openInTerminal; false makes the desktop refuse.
    bool m_opens = true;
    QList<AppIconChoice> m_appliedIcons;
    std::unique_ptr<VarnelView> m_view;
};

TEST_F(VarnelViewTest, StartsWithEqualPanelsAndTheFocusInTheActiveOne)
{
    show();
    EXPECT_EQ(model().activeSide(), PanelSide::left);
    EXPECT_EQ(m_view->focusedSide(), PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));
    const QList<int> sizes = m_view->splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The comparison is between the two panes and not with a fixed number, since the splitter
    // handle takes a part of the width that depends on the style.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    EXPECT_FALSE(m_view->splitter()->childrenCollapsible());
    // Comparing the whole list also proves that start-up applies the icon exactly once.
    EXPECT_EQ(m_appliedIcons, QList<AppIconChoice>{AppIconChoice::standard});

    // Nothing but the tables takes the keyboard focus.
    for (QWidget *widget : m_view->findChildren<QWidget *>()) {
        const bool isTable = widget == table(PanelSide::left) || widget == table(PanelSide::right);
        if (!isTable && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            ADD_FAILURE() << widget->metaObject()->className() << " takes the focus";
    }
}

// Before the first show no window is active, so the chosen side has to survive the activation
// instead of being reset to the left panel, where the view otherwise starts.
TEST_F(VarnelViewTest, AFocusedPanelBeforeTheFirstShowKeepsTheFocus)
{
    show([](VarnelView &view) { view.setFocusedSide(PanelSide::right); });
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));
}

// Follows the link in both directions: a changed active side moves the focus, and a moved focus
// changes the active side. A sheet is the exception, as it takes the focus without changing the
// side.
TEST_F(VarnelViewTest, TheFocusAndTheActiveSideFollowEachOther)
{
    show();
    // Tab from the keyboard: the new active side takes the focus.
    key(Qt::Key_Tab);
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));

    // A click on a part of the inactive panel that takes no focus: active and focused.
    click(m_view->panelView(PanelSide::left)->pathLabel());
    EXPECT_EQ(model().activeSide(), PanelSide::left);
    EXPECT_EQ(m_view->focusedSide(), PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));

    // The focus moved into a table by other means makes that side active.
    table(PanelSide::right)->setFocus();
    // Checked without turning the event loop: the active side has to change during the focus
    // change itself.
    EXPECT_EQ(model().activeSide(), PanelSide::right);

    // A sheet's field taking the focus leaves the active side; closing it gives the focus back.
    key(Qt::Key_Plus, Qt::KeypadModifier);
    auto *sheet = shownDialog<QDialog>();
    ASSERT_NE(sheet, nullptr);
    // The sheet activates its own window, which can take several turns of the event loop, so the
    // focus in its field is waited for.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
    // No table has the focus now, so focusedSide() is empty, while the active side still tells
    // where the focus goes back to.
    EXPECT_EQ(m_view->focusedSide(), std::nullopt);
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    // The sheet is a window of its own, so Escape is sent to its handle; key() would send it to
    // the main window.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == table(PanelSide::right); }));
    EXPECT_EQ(m_view->focusedSide(), PanelSide::right);
}

TEST_F(VarnelViewTest, TheFocusReturnsToTheActivePanelWhenTheLauncherOrTheStarMenuCloses)
{
    show();
    // The right panel is made active first. With the left one, a focus that fell back to the
    // starting side would look like a correct return.
    key(Qt::Key_Tab);
    const Qt::KeyboardModifiers launcherKey = Qt::ControlModifier | Qt::ShiftModifier;
    key(Qt::Key_O, launcherKey);
    ASSERT_TRUE(model().isSpotlightPresented());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->focusedSide() == std::nullopt; }));
    EXPECT_EQ(model().activeSide(), PanelSide::right);

    // The same shortcut closes the launcher again.
    key(Qt::Key_O, launcherKey);
    ASSERT_FALSE(model().isSpotlightPresented());
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));

    // The star menu opens in the active panel, which takes the focus back once it closed.
    model().setStarMenuRequested(true);
    settle();
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    // The menu has to hang below the right panel, which proves that the request went to the active
    // side.
    EXPECT_TRUE(m_view->panelView(PanelSide::right)->isAncestorOf(menu->parentWidget()));
    // The request stays set as long as the menu is open and is withdrawn by its closing, so the
    // flag also tells whether the menu is up.
    EXPECT_TRUE(model().isStarMenuRequested());
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isStarMenuRequested(); }));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == table(PanelSide::right); }));
    EXPECT_EQ(model().activeSide(), PanelSide::right);
}

TEST_F(VarnelViewTest, TheQuickViewShowsInTheOtherPanelOnlyAndGivesTheFocusBack)
{
    show();
    key(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(model().isQuickViewPresented());
    // The left panel is active, so the preview takes the right one and the file list being browsed
    // stays in view.
    EXPECT_EQ(m_view->panelView(PanelSide::right)->content(), FilePanelView::Content::quickView);
    EXPECT_EQ(m_view->panelView(PanelSide::left)->content(), FilePanelView::Content::table);

    key(Qt::Key_Escape);
    EXPECT_FALSE(model().isQuickViewPresented());
    EXPECT_EQ(m_view->panelView(PanelSide::right)->content(), FilePanelView::Content::table);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));
}

TEST_F(VarnelViewTest, AFavoriteOfTheInactivePanelActivatesItAndOpensTheFolder)
{
    show();
    // Moves the right panel's cursor through the model while the left panel is active. The Tab and
    // Return that follow then open "sub" on the right.
    model().right().setCursorID(u"sub"_s);
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    // Two rows, c.txt and the row that goes up, show that the panel is inside "sub"; going back to
    // 4 rows later proves that the chip opened the home folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().right().rows().size() == 2; }));
    key(Qt::Key_Tab);
    ASSERT_EQ(model().activeSide(), PanelSide::left);

    const QList<FavoriteChip *> chips =
        m_view->panelView(PanelSide::right)->favoritesBar()->visibleChips();
    ASSERT_FALSE(chips.isEmpty());
    click(chips.first());
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().right().rows().size() == 4; }));
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));
}

TEST_F(VarnelViewTest, TheBarFollowsShiftAndLeavesTheFocusInThePanel)
{
    show();
    // Press and release are sent apart, since key() would do both at once and leave no moment in
    // which Shift is held.
    QTest::keyPress(m_view->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(m_view->functionKeyBar()->isShiftHeld());
    QTest::keyRelease(m_view->windowHandle(), Qt::Key_Shift);
    EXPECT_FALSE(m_view->functionKeyBar()->isShiftHeld());

    // F7 opens the name sheet for a new folder, with an empty name.
    key(Qt::Key_F7);
    ASSERT_TRUE(model().namePrompt().has_value());
    EXPECT_EQ(model().nameDraft(), QString());
    // Clearing the record closes the sheet, which would otherwise block the click on the bar
    // below.
    model().setNamePrompt(std::nullopt);
    settle();

    // A click on a button works and leaves the focus on the table.
    const QList<QToolButton *> buttons = m_view->functionKeyBar()->findChildren<QToolButton *>();
    // The count is checked before the index is used, so a shorter bar ends the test instead of
    // reading past the list.
    ASSERT_EQ(buttons.size(), FunctionKeyBar::buttonCount);
    click(buttons[3]);
    EXPECT_TRUE(model().pendingFileAction().has_value());
    model().setPendingFileAction(std::nullopt);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == table(PanelSide::left); }));
}

TEST_F(VarnelViewTest, OpensFilesThroughTheDesktopAndReportsARefusal)
{
    show();
    model().left().setCursorID(u"a.txt"_s);
    key(Qt::Key_Return);
    // One entry in the list also shows that a single Return opens the file once.
    EXPECT_EQ(m_opened, QList<FileURL>{url(u"a.txt"_s)});
    EXPECT_FALSE(model().fileActionFailure().has_value());

    m_opens = false;
    // The cursor is still on a.txt, so the same key now meets the refusal.
    key(Qt::Key_Return);
    ASSERT_TRUE(model().fileActionFailure().has_value());
    EXPECT_EQ(model().fileActionFailure()->title, u"Open failed"_s);
    EXPECT_EQ(model().fileActionFailure()->message, u"The file could not be opened."_s);
    EXPECT_NE(shownDialog<QMessageBox>(), nullptr);
}

// Hands the commands straight to the view, as a context menu would after a choice, and goes from
// successful commands to refused ones.
TEST_F(VarnelViewTest, CarriesOutTheContextCommands)
{
    show();
    const FileURL file = url(u"a.txt"_s);
    const FileURL folder = url(u"sub/"_s);
    const FileURL application = fileURL("/usr/share/applications/editor.desktop");

    m_view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::preview, file));
    ASSERT_TRUE(model().fileViewer().has_value());
    EXPECT_EQ(model().fileViewer()->url, file);
    model().setFileViewer(std::nullopt);

    // This command names no application. It opens nothing by itself, so the list below holds just
    // the pair from the next command.
    m_view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::openWith, file));
    m_view->contextCommandChosen(PanelContextCommand::openWithApplication(file, application));
    settle();
    EXPECT_EQ(m_openedWith, (QList<std::pair<FileURL, FileURL>>{{file, application}}));
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_FALSE(model().fileActionFailure().has_value());

    // "Other…" asks in a sheet once the menu is gone; a cancel opens nothing.
    m_view->contextCommandChosen(PanelContextCommand::chooseApplication(file));
    // Right after the command no chooser may be visible, because it is shown from a later turn of
    // the event loop.
    EXPECT_EQ(shownDialog<QFileDialog>(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog<QFileDialog>() != nullptr; }));
    auto *chooser = shownDialog<QFileDialog>();
    EXPECT_EQ(chooser->windowTitle(), u"Choose Application"_s);
    chooser->reject();
    settle();
    EXPECT_EQ(m_openedWith.size(), 1);

    // An empty source list and a busy window do nothing.
    m_view->contextCommandChosen(PanelContextCommand::moveSelectedToNewFolder(folder, {}));
    EXPECT_FALSE(model().namePrompt().has_value());
    m_view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::rename, file));
    ASSERT_TRUE(model().namePrompt().has_value());
    EXPECT_EQ(model().nameDraft(), u"a.txt"_s);
    model().setNamePrompt(std::nullopt);

    // The name holds a space and a literal "%20"; the clipboard has to get both unchanged, neither
    // encoded nor decoded.
    m_view->contextCommandChosen(
        PanelContextCommand::copyPath(url(u"a b/c%20d"_s), PanelContextCommand::Subject::file));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_home + u"a b/c%20d"_s);

    m_opens = false;
    m_view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::openInTerminal, folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().fileActionFailure().has_value(); }));
    EXPECT_EQ(model().fileActionFailure()->message, u"Terminal could not be opened."_s);
    // Without this the next wait would be met at once by the terminal failure, and the comparison
    // would look at the wrong message.
    model().setFileActionFailure(std::nullopt);
    m_view->contextCommandChosen(PanelContextCommand::openWithApplication(file, application));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().fileActionFailure().has_value(); }));
    EXPECT_EQ(*model().fileActionFailure(),
              (FileActionFailure{u"Open failed"_s, u"The file could not be opened."_s}));
}

TEST_F(VarnelViewTest, AViewClosedRightAfterItsFirstShowStopsItsStartUp)
{
    // The access probe answers only once it is stopped. (Its state is a parameter of the
    // coroutine: the model that holds the function is gone by then.)
    auto probeEnded = std::make_shared<bool>(false);
    // The lambda is no coroutine; it only passes its capture on as an argument. A coroutine lambda
    // would read the capture from the closure, which is destroyed together with the model.
    m_dependencies->diskClient.hasFullDiskAccess = [probeEnded](std::stop_token stop) {
        return answerOnceStopped(std::move(stop), probeEnded);
    };
    // show() is not used here because it waits for the rows, while this test has to close the view
    // with the start-up still pending.
    m_view = std::make_unique<VarnelView>();
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view.reset();
    // The probe notices the stop after its current sleep of 5 ms, so the flag is waited for. If
    // closing did not request a stop, the wait would time out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *probeEnded; }));
    // Lets whatever the ended probe resumed run while the view is already gone.
    settle();
}

} // namespace
} // namespace Bifold
