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
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

using namespace Testing;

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
    void SetUp() override
    {
        home = QString::fromUtf8(homeDirectoryPath());
        if (!home.endsWith(u'/'))
            home.append(u'/');
        m_dependencies->diskClient = disk.client();
        m_dependencies->diskClient.hasFullDiskAccess = [](std::stop_token) -> QCoro::Task<bool> {
            co_return true;
        };
        m_dependencies->diskClient.builtInFolders = [this] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, url(u""_s)}};
        };
        m_dependencies->workspaceClient.open = [this](FileURL file) -> QCoro::Task<bool> {
            opened.append(file);
            co_return opens;
        };
        m_dependencies->workspaceClient.openWith =
            [this](FileURL file, FileURL application) -> QCoro::Task<bool> {
            openedWith.append({file, application});
            co_return opens;
        };
        m_dependencies->workspaceClient.openInTerminal = [this](FileURL) -> QCoro::Task<bool> {
            co_return opens;
        };
        AppIconClient icons;
        icons.apply = [this](AppIconChoice choice) { appliedIcons.append(choice); };
        m_dependencies->set(icons);
        bootstrapDatabase(*m_dependencies);
        disk.setListing(PanelLocation::directory(url(u""_s)),
                        snapshot(entries({"a.txt", "b.txt", "sub/"}), u"/"_s));
        disk.setListing(PanelLocation::directory(url(u"sub"_s)), snapshot(entries({"c.txt"})));
        disk.setListing(PanelLocation::volumes(), snapshot({}));
    }

    void TearDown() override { view.reset(); }

    [[nodiscard]] FileURL url(const QString &relative) const
    {
        return FileURL::fromEncodedPath((home + relative).toStdString());
    }

    // Makes the view (after `before`, when given), shows it and waits for both panels' rows.
    void show(const std::function<void(VarnelView &)> &before = {})
    {
        view = std::make_unique<VarnelView>();
        view->resize(1201, 600);
        if (before)
            before(*view);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return model().left().rows().size() == 4 && model().right().rows().size() == 4;
        }));
        settle();
    }

    [[nodiscard]] VarnelViewModel &model() const { return view->model(); }
    [[nodiscard]] PanelTableView *table(PanelSide side) const
    {
        return view->panelView(side)->tableView();
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(view->windowHandle(), key, modifiers);
        settle();
    }
    void click(QWidget *widget)
    {
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(view.get(), widget->rect().center()));
        settle();
    }

    // The one visible dialog of the window of type T, or nullptr.
    template <typename T> [[nodiscard]] T *shownDialog() const
    {
        for (T *dialog : view->findChildren<T *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient disk;
    QString home;
    QList<FileURL> opened;
    QList<std::pair<FileURL, FileURL>> openedWith;
    bool opens = true;
    QList<AppIconChoice> appliedIcons;
    std::unique_ptr<VarnelView> view;
};

TEST_F(VarnelViewTest, StartsWithEqualPanelsAndTheFocusInTheActiveOne)
{
    show();
    EXPECT_EQ(model().activeSide(), PanelSide::left);
    EXPECT_EQ(view->focusedSide(), PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));
    const QList<int> sizes = view->splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    EXPECT_FALSE(view->splitter()->childrenCollapsible());
    EXPECT_EQ(appliedIcons, QList<AppIconChoice>{AppIconChoice::standard});

    // Nothing but the tables takes the keyboard focus.
    for (QWidget *widget : view->findChildren<QWidget *>()) {
        const bool isTable = widget == table(PanelSide::left) || widget == table(PanelSide::right);
        if (!isTable && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            ADD_FAILURE() << widget->metaObject()->className() << " takes the focus";
    }
}

TEST_F(VarnelViewTest, AFocusedPanelBeforeTheFirstShowKeepsTheFocus)
{
    show([](VarnelView &view) { view.setFocusedSide(PanelSide::right); });
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));
}

TEST_F(VarnelViewTest, TheFocusAndTheActiveSideFollowEachOther)
{
    show();
    // Tab from the keyboard: the new active side takes the focus.
    key(Qt::Key_Tab);
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));

    // A click on a part of the inactive panel that takes no focus: active and focused.
    click(view->panelView(PanelSide::left)->pathLabel());
    EXPECT_EQ(model().activeSide(), PanelSide::left);
    EXPECT_EQ(view->focusedSide(), PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));

    // The focus moved into a table by other means makes that side active.
    table(PanelSide::right)->setFocus();
    EXPECT_EQ(model().activeSide(), PanelSide::right);

    // A sheet's field taking the focus leaves the active side; closing it gives the focus back.
    key(Qt::Key_Plus, Qt::KeypadModifier);
    auto *sheet = shownDialog<QDialog>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
    EXPECT_EQ(view->focusedSide(), std::nullopt);
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == table(PanelSide::right); }));
    EXPECT_EQ(view->focusedSide(), PanelSide::right);
}

TEST_F(VarnelViewTest, TheFocusReturnsToTheActivePanelWhenTheLauncherOrTheStarMenuCloses)
{
    show();
    key(Qt::Key_Tab);
    const Qt::KeyboardModifiers launcherKey = Qt::ControlModifier | Qt::ShiftModifier;
    key(Qt::Key_O, launcherKey);
    ASSERT_TRUE(model().isSpotlightPresented());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->focusedSide() == std::nullopt; }));
    EXPECT_EQ(model().activeSide(), PanelSide::right);

    key(Qt::Key_O, launcherKey);
    ASSERT_FALSE(model().isSpotlightPresented());
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));

    // The star menu opens in the active panel, which takes the focus back once it closed.
    model().setStarMenuRequested(true);
    settle();
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(view->panelView(PanelSide::right)->isAncestorOf(menu->parentWidget()));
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
    EXPECT_EQ(view->panelView(PanelSide::right)->content(), FilePanelView::Content::quickView);
    EXPECT_EQ(view->panelView(PanelSide::left)->content(), FilePanelView::Content::table);

    key(Qt::Key_Escape);
    EXPECT_FALSE(model().isQuickViewPresented());
    EXPECT_EQ(view->panelView(PanelSide::right)->content(), FilePanelView::Content::table);
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::left));
}

TEST_F(VarnelViewTest, AFavoriteOfTheInactivePanelActivatesItAndOpensTheFolder)
{
    show();
    model().right().setCursorID(u"sub"_s);
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().right().rows().size() == 2; }));
    key(Qt::Key_Tab);
    ASSERT_EQ(model().activeSide(), PanelSide::left);

    const QList<FavoriteChip *> chips =
        view->panelView(PanelSide::right)->favoritesBar()->visibleChips();
    ASSERT_FALSE(chips.isEmpty());
    click(chips.first());
    EXPECT_EQ(model().activeSide(), PanelSide::right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().right().rows().size() == 4; }));
    EXPECT_EQ(QApplication::focusWidget(), table(PanelSide::right));
}

TEST_F(VarnelViewTest, TheBarFollowsShiftAndLeavesTheFocusInThePanel)
{
    show();
    QTest::keyPress(view->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(view->functionKeyBar()->isShiftHeld());
    QTest::keyRelease(view->windowHandle(), Qt::Key_Shift);
    EXPECT_FALSE(view->functionKeyBar()->isShiftHeld());

    // F7 opens the name sheet for a new folder, with an empty name.
    key(Qt::Key_F7);
    ASSERT_TRUE(model().namePrompt().has_value());
    EXPECT_EQ(model().nameDraft(), QString());
    model().setNamePrompt(std::nullopt);
    settle();

    // A click on a button works and leaves the focus on the table.
    const QList<QToolButton *> buttons = view->functionKeyBar()->findChildren<QToolButton *>();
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
    EXPECT_EQ(opened, QList<FileURL>{url(u"a.txt"_s)});
    EXPECT_FALSE(model().fileActionFailure().has_value());

    opens = false;
    key(Qt::Key_Return);
    ASSERT_TRUE(model().fileActionFailure().has_value());
    EXPECT_EQ(model().fileActionFailure()->title, u"Open failed"_s);
    EXPECT_EQ(model().fileActionFailure()->message, u"The file could not be opened."_s);
    EXPECT_NE(shownDialog<QMessageBox>(), nullptr);
}

TEST_F(VarnelViewTest, CarriesOutTheContextCommands)
{
    show();
    const FileURL file = url(u"a.txt"_s);
    const FileURL folder = url(u"sub/"_s);
    const FileURL application = fileURL("/usr/share/applications/editor.desktop");

    view->contextCommandChosen(PanelContextCommand::make(PanelContextCommand::Case::preview, file));
    ASSERT_TRUE(model().fileViewer().has_value());
    EXPECT_EQ(model().fileViewer()->url, file);
    model().setFileViewer(std::nullopt);

    view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::openWith, file));
    view->contextCommandChosen(PanelContextCommand::openWithApplication(file, application));
    settle();
    EXPECT_EQ(openedWith, (QList<std::pair<FileURL, FileURL>>{{file, application}}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(model().fileActionFailure().has_value());

    // An empty source list and a busy window do nothing.
    view->contextCommandChosen(PanelContextCommand::moveSelectedToNewFolder(folder, {}));
    EXPECT_FALSE(model().namePrompt().has_value());
    view->contextCommandChosen(PanelContextCommand::make(PanelContextCommand::Case::rename, file));
    ASSERT_TRUE(model().namePrompt().has_value());
    EXPECT_EQ(model().nameDraft(), u"a.txt"_s);
    model().setNamePrompt(std::nullopt);

    view->contextCommandChosen(
        PanelContextCommand::copyPath(url(u"a b/c%20d"_s), PanelContextCommand::Subject::file));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), home + u"a b/c%20d"_s);

    opens = false;
    view->contextCommandChosen(
        PanelContextCommand::make(PanelContextCommand::Case::openInTerminal, folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().fileActionFailure().has_value(); }));
    EXPECT_EQ(model().fileActionFailure()->message, u"Terminal could not be opened."_s);
    model().setFileActionFailure(std::nullopt);
    view->contextCommandChosen(PanelContextCommand::openWithApplication(file, application));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().fileActionFailure().has_value(); }));
    EXPECT_EQ(*model().fileActionFailure(),
              (FileActionFailure{u"Open failed"_s, u"The file could not be opened."_s}));
}

TEST_F(VarnelViewTest, AViewClosedRightAfterItsFirstShowStopsItsStartUp)
{
    // The access probe answers only once it is stopped. (Its state is a parameter of the
    // coroutine: the model that holds the function is gone by then.)
    auto probeEnded = std::make_shared<bool>(false);
    m_dependencies->diskClient.hasFullDiskAccess = [probeEnded](std::stop_token stop) {
        return answerOnceStopped(std::move(stop), probeEnded);
    };
    view = std::make_unique<VarnelView>();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *probeEnded; }));
    settle();
}

} // namespace
} // namespace Bifold
