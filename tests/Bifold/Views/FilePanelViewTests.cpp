/*
 * Tests one file panel as a whole: its table, report or quick-view content, the bars and lines
 * around it, focus, clicks, drops, loads and destruction. ViewFixture joins a scripted disk
 * client, a panel model and the view in one window, and its callbacks record what the view
 * reports. A typical test prepares the model, shows the view, acts through clicks, keys or
 * setters, and then compares the records or the view's parts. Loads are answered from the event
 * loop, so a test that needs the result waits with waitForLoads(). Answers can also be held back
 * to study a load in progress.
 */
#include "Bifold/Views/Panel/FilePanelView.h"

#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/Views/Panel/FavoriteChip.h"
#include "Bifold/Views/Panel/FavoritesBar.h"
#include "Bifold/Views/Panel/PanelColumnLayout.h"
#include "Bifold/Views/Panel/PanelPathLabel.h"
#include "Bifold/Views/Panel/PanelTableModel.h"
#include "Bifold/Views/Panel/PanelTableView.h"
#include "Bifold/Views/Panel/VolumeButtonBar.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace Bifold {
namespace {

using namespace Testing;
using Operation = ScriptedDiskClient::Operation;

// One folder and two files, whose row ids, such as Docs and a.txt, the tests use for the cursor
// and for marks.
ListingSnapshot workListing()
{
    return snapshot(entries({"Docs/", "a.txt", "b.txt"}), u"/"_s);
}

struct ViewFixture
{
    // What the callbacks record outlives the window, which reports a focus loss as it closes.
    int activations = 0;
    int starAcknowledgements = 0;
    QList<FileURL> opened;
    QList<FileURL> favoritesTapped;
    // An entry is the side that gained the focus, or empty when the table lost it.
    QList<std::optional<PanelSide>> focusReports;
    QList<std::pair<QList<FileURL>, FileURL>> drops;
    QList<PanelContextCommand> contextCommands;
    QList<QString> rightClickedRows;
    QList<PanelContextCommand> chosenCommands;
    // A drop is only recorded here, as the dropped URLs together with the folder they were meant
    // for.
    PanelDragActions dragActions{
        .relay = std::make_shared<PanelDragRelay>(),
        .canAcceptFileDrop = [] { return true; },
        .itemsDropped = [this](PanelDragKind, QList<FileURL> urls,
                               FileURL destination) { drops.append({urls, destination}); },
        .itemsDraggedToTrash = {},
        .itemsMovedOutside = {},
    };
    // Declared before the window and so destroyed after it: the view is a child of the window and
    // is built on this fixture's panel.
    PanelFixture f;
    QWidget window;
    FilePanelView *view = nullptr;

    // The panel shows /work before the view is made, unless told otherwise.
    explicit ViewFixture(bool loadsFirst = true)
    {
        // Listings for the folders that tests move to: the start folder, its subfolder and the
        // second volume.
        f.disk.setListing(folder("/work"), workListing());
        f.disk.setListing(folder("/work/Docs"), workListing());
        f.disk.setListing(folder("/media/Stick/"), workListing());
        // Left out when a test wants to choose the first location itself or to hold back the first
        // load.
        if (loadsFirst)
            await(f.panel->reload(Anchor::top(), folder("/work")));
    }
    ~ViewFixture()
    {
        // Closes open menus while the view and the records behind its callbacks still exist.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Separate from show(), so that a test can change the model or the view before the first load
    // is asked for.
    void make()
    {
        FilePanelView::Callbacks callbacks{
            .activate = [this] { ++activations; },
            .volumeEjectButtonTapped = {},
            .openFile = [this](const FileURL &url) { opened.append(url); },
            .favoriteTapped = [this](const FileURL &url) { favoritesTapped.append(url); },
            .addFavoriteButtonTapped = {},
            .removeFavoriteButtonTapped = {},
            .starMenuOpened = [this] { ++starAcknowledgements; },
            .contextCommands =
                [this](const PanelRow &row) {
                    // The commands are read when the menu is asked for, so a test may set them
                    // before or after the view is made.
                    rightClickedRows.append(row.id);
                    return contextCommands;
                },
            .contextCommandChosen =
                [this](const PanelContextCommand &command) { chosenCommands.append(command); },
            .focusChanged = [this](std::optional<PanelSide> side) { focusReports.append(side); },
        };
        view = new FilePanelView(f.panel.get(), PanelSide::left, std::move(callbacks), dragActions,
                                 &window);
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(600, 500);
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    void makeAndShow()
    {
        make();
        // Counted before showing, because the first show asks for a load; waiting for one more
        // makes sure that it has finished.
        const qsizetype before = loads();
        show();
        waitForLoads(before + 1);
    }

    // Loads and refreshes of search listings.
    [[nodiscard]] qsizetype loads() const { return f.disk.requests().size(); }
    // Lets the scripted answers arrive until `count` loads have been asked for and answered.
    void waitForLoads(qsizetype count) const
    {
        // The order matters: before the request goes out, isLoading() can already be false, and
        // waiting for that alone would end too early.
        EXPECT_TRUE(QTest::qWaitFor([&] { return loads() >= count; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.panel->isLoading(); }));
        // A few more passes let queued work that follows the finished load run as well.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window.windowHandle(), button, {},
                          widget->mapTo(&window, widget->rect().center()));
    }
    // Reaches the widget that has the focus, so a test must focus the table first.
    void key(Qt::Key key) const { QTest::keyClick(window.windowHandle(), key); }
};

FavoriteButton builtIn(const char *title, const char *path)
{
    return FavoriteButton{.id = QString::fromUtf8(title),
                          .title = QString::fromUtf8(title),
                          .systemImage = u"folder"_s,
                          .showsTitle = true,
                          .url = fileURL(path),
                          .isCurrent = false,
                          .isOpenInPanel = false,
                          .canRemove = false};
}

TEST(FilePanelView, ShowsWhatThePanelIsIn)
{
    // One row per state: how to reach it and which parts must then be visible. A row is set up in
    // a fresh fixture, so no panel state leaks into the next.
    struct Case
    {
        const char *name;
        // Called after make(), except in the loading row, where the view does not exist yet and
        // must not be used.
        std::function<void(ViewFixture &)> setUp;
        FilePanelView::Content content;
        bool favorites;
        bool errorLine;
        bool statusLine;
        bool progress;
        bool emptyFolder;
    };
    using Content = FilePanelView::Content;
    const Case cases[] = {
        {"a folder with entries", [](ViewFixture &) {}, Content::table, true, false, false, false,
         false},
        {"marked rows", [](ViewFixture &t) { t.f.panel->setSelectedIDs({u"a.txt"_s}); },
         Content::table, true, false, true, false, false},
        {"a load error",
         [](ViewFixture &t) {
             // No entries and an error together: the error line shows, and the empty-folder notice
             // stays away.
             ListingSnapshot failed = snapshot({});
             failed.errorMessage = u"Permission denied"_s;
             t.f.show(folder("/locked"), failed);
         },
         Content::table, true, true, false, false, false},
        {"an empty folder", [](ViewFixture &t) { t.f.show(folder("/empty"), snapshot({})); },
         Content::table, true, false, false, false, true},
        {"still loading",
         [](ViewFixture &t) {
             // With the answer held back, the first load stays open and the progress overlay can
             // be seen.
             t.f.disk.hold(Operation::load, true);
             t.f.disk.setListing(t.f.panel->location(), workListing());
         },
         Content::table, true, false, false, true, false},
        {"an empty search listing",
         [](ViewFixture &t) { t.f.panel->showSearchResults(u"*.none"_s, {}); }, Content::table,
         true, false, false, false, false},
        {"an empty volume list",
         [](ViewFixture &t) {
             // An empty volume list, like an empty search result, does not count as an empty
             // folder.
             ListingSnapshot none = snapshot({});
             none.volumes = {};
             t.f.show(PanelLocation::volumes(), none);
         },
         Content::table, true, false, false, false, false},
        {"a disk-usage report over marks and an error",
         [](ViewFixture &t) {
             // Marks and an error are both present, yet the report hides the status line, the
             // error line and the favorites bar.
             ListingSnapshot failed = snapshot(entries({"a.txt"}));
             failed.errorMessage = u"Permission denied"_s;
             t.f.show(folder("/locked"), failed);
             t.f.panel->setSelectedIDs({u"a.txt"_s});
             t.f.panel->setDiskSpace(
                 measuredReport("/work", {reportItem("/work/Docs", true, 4096)}));
         },
         Content::report, false, false, false, false, false},
        {"the quick-view pane", [](ViewFixture &t) { t.view->setShowsQuickView(true); },
         Content::quickView, true, false, false, false, false},
    };
    for (const Case &c : cases) {
        // The ONLY environment variable picks a single row by its exact name; the others are
        // skipped.
        if (qEnvironmentVariableIsSet("ONLY") && qgetenv("ONLY") != c.name)
            continue;
        SCOPED_TRACE(c.name);
        // The row is recognized by its name, so renaming it also changes the order of setup below.
        const bool isLoading = std::string_view(c.name) == "still loading";
        ViewFixture t(!isLoading);
        // The hold has to be in place before the view asks for its first load. Other rows may need
        // t.view, so their setup waits for make().
        if (isLoading)
            c.setUp(t);
        t.make();
        if (!isLoading)
            c.setUp(t);
        const qsizetype before = t.loads();
        t.show();
        // A held load does not end by itself, so waiting for it here would time out.
        if (!isLoading)
            t.waitForLoads(before + 1);
        EXPECT_EQ(t.view->content(), c.content);
        EXPECT_TRUE(t.view->volumeBar()->isVisible());
        EXPECT_TRUE(t.view->pathLabel()->isVisible());
        EXPECT_EQ(t.view->favoritesBar()->isVisible(), c.favorites);
        EXPECT_EQ(t.view->errorLine()->isVisible(), c.errorLine);
        EXPECT_EQ(t.view->statusLine()->isVisible(), c.statusLine);
        EXPECT_EQ(t.view->progressOverlay()->isVisible(), c.progress);
        EXPECT_EQ(t.view->emptyFolderOverlay()->isVisible(), c.emptyFolder);
        if (c.errorLine) {
            EXPECT_EQ(t.view->errorLine()->text(), u"Permission denied"_s);
            EXPECT_EQ(t.view->errorLine()->palette().color(QPalette::WindowText), QColor(Qt::red));
            // Between the favorites bar and the content.
            EXPECT_GT(t.view->errorLine()->y(), t.view->favoritesBar()->y());
            // The table need not be a direct child of the view, so its top is mapped into the
            // view's coordinates before the two are compared.
            EXPECT_LT(t.view->errorLine()->y(), t.view->tableView()->mapTo(t.view, QPoint()).y());
        }
        if (c.statusLine)
            EXPECT_EQ(t.view->statusLine()->text(), t.f.panel->selectionStatusText());
        if (c.emptyFolder) {
            EXPECT_EQ(t.view->emptyFolderOverlay()->title(), u"Folder is empty"_s);
            // The notice must let clicks through to what lies beneath it.
            EXPECT_TRUE(
                t.view->emptyFolderOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        // A star request that the hidden favorites bar cannot serve is acknowledged at once.
        t.view->setOpensStarMenu(true);
        // Read without turning the event loop, so the report row proves that the acknowledgement
        // is immediate.
        EXPECT_EQ(t.starAcknowledgements, c.content == Content::report ? 1 : 0);
        // Answers the held load before the fixture is taken down.
        if (isLoading)
            t.f.disk.release(0);
    }
}

TEST(FilePanelView, TheQuickViewPaneShowsTheFileAndDoesNotActivateThePanel)
{
    ViewFixture t;
    t.makeAndShow();
    // Without a URL the pane has no viewer and shows the placeholder instead.
    t.view->setQuickViewURL(std::nullopt);
    t.view->setShowsQuickView(true);
    ASSERT_EQ(t.view->content(), FilePanelView::Content::quickView);
    EXPECT_TRUE(t.view->quickViewPlaceholder()->isVisible());
    EXPECT_EQ(t.view->quickViewPlaceholder()->title(), u"Select a file"_s);
    EXPECT_EQ(t.view->quickViewPlaceholder()->symbol(), u"doc"_s);
    EXPECT_EQ(t.view->quickViewer(), nullptr);

    // Neither the pane nor the path label may call activate while the quick view is up.
    t.click(t.view->quickViewPane());
    t.click(t.view->pathLabel());
    EXPECT_EQ(t.activations, 0);

    // Each file gets a viewer of its own.
    t.view->setQuickViewURL(fileURL("/work/a.txt"));
    // Watches the viewer itself: the pointer turns null once the old viewer is deleted, not when
    // it is merely replaced.
    QPointer<QuickViewerHost> first = t.view->quickViewer();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(t.view->quickViewPlaceholder()->isVisible());
    t.view->setQuickViewURL(fileURL("/work/b.txt"));
    EXPECT_NE(t.view->quickViewer(), first.data());
    // Deletion may be put off to the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    EXPECT_TRUE(first.isNull());

    // Back to the listing, a click anywhere activates the panel again.
    t.view->setShowsQuickView(false);
    EXPECT_EQ(t.view->quickViewer(), nullptr);
    t.click(t.view->pathLabel());
    EXPECT_GT(t.activations, 0);
}

TEST(FilePanelView, ItsButtonsActivateThePanelAndLeaveTheFocusOnTheTable)
{
    ViewFixture t;
    t.makeAndShow();
    t.view->setFavorites({builtIn("Docs", "/work/Docs")});
    t.view->setActive(true);
    t.view->setRestoresFocus(true);
    t.view->tableView()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), t.view->tableView());
    // value() gives an empty optional for index -1, so a missing report fails the check instead of
    // reading outside the list.
    EXPECT_EQ(t.focusReports.value(t.focusReports.size() - 1), PanelSide::left);

    // The eye: activate, then the switch, without a load.
    const qsizetype loads = t.loads();
    t.click(t.view->hiddenFilesButton());
    EXPECT_GT(t.activations, 0);
    EXPECT_TRUE(t.f.panel->showsHidden());
    EXPECT_EQ(t.loads(), loads);
    EXPECT_EQ(QApplication::focusWidget(), t.view->tableView());

    // A chip hands its folder to the window.
    const QList<FavoriteChip *> chips = t.view->favoritesBar()->visibleChips();
    ASSERT_EQ(chips.size(), 1);
    // Kept because an earlier click has already raised the counter; the check is that it grows,
    // not by how much.
    int activations = t.activations;
    t.click(chips.first());
    EXPECT_GT(t.activations, activations);
    EXPECT_EQ(t.favoritesTapped, QList<FileURL>{fileURL("/work/Docs")});
    EXPECT_EQ(QApplication::focusWidget(), t.view->tableView());

    // A volume: activate, then open its root with the cursor on top.
    const QList<QToolButton *> volumes = t.view->volumeBar()->buttons();
    ASSERT_EQ(volumes.size(), 2);
    activations = t.activations;
    t.click(volumes[1]);
    EXPECT_GT(t.activations, activations);
    // One load more than before the eye was clicked: the volume asked for it, and the chip asked
    // for none.
    ASSERT_EQ(t.loads(), loads + 1);
    EXPECT_EQ(t.f.disk.requests().last(), folder("/media/Stick/"));
    EXPECT_EQ(QApplication::focusWidget(), t.view->tableView());
    // Only the table and the widgets inside it may take the focus; a focus policy on another child
    // would let a click draw the keys away from the listing.
    for (QWidget *widget : t.view->findChildren<QWidget *>()) {
        if (widget != t.view->tableView() && !t.view->tableView()->isAncestorOf(widget))
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->metaObject()->className();
    }
}

TEST(FilePanelView, TheWindowsFocusStateFocusesTheTable)
{
    ViewFixture t;
    t.makeAndShow();
    // A second focusable widget, so that the test can see the focus leave the table and come back.
    auto *elsewhere = new QToolButton(&t.window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), elsewhere);

    // A request for the other side must leave the focus alone.
    t.view->setFocusedSide(PanelSide::right);
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
    t.view->setFocusedSide(PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), t.view->tableView());
    EXPECT_EQ(t.focusReports.value(t.focusReports.size() - 1), PanelSide::left);

    elsewhere->setFocus();
    EXPECT_EQ(t.focusReports.value(t.focusReports.size() - 1), std::nullopt);
    // The same state again is no request.
    t.view->setFocusedSide(PanelSide::left);
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
}

TEST(FilePanelView, ShowsTheReportUntilItsCloseButtonBringsTheListingBack)
{
    ViewFixture t;
    t.makeAndShow();
    t.view->setActive(true);
    t.view->setRestoresFocus(true);
    const std::shared_ptr<DiskSpaceModel> report =
        measuredReport("/work", {reportItem("/work/Docs", true, 4096)});
    t.f.panel->setDiskSpace(report);
    ASSERT_EQ(t.view->content(), FilePanelView::Content::report);
    // Held in a QPointer, because the report view is deleted after it closes, which the last check
    // waits to see.
    QPointer<DiskSpaceView> shown = t.view->reportView();
    ASSERT_NE(shown, nullptr);
    // Compares pointers: the view must show this very model, not an equal one.
    EXPECT_EQ(shown->report(), report);
    EXPECT_TRUE(shown->isVisible());
    // The active panel's report takes the focus back, as its table would.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return shown->isAncestorOf(QApplication::focusWidget()) ||
               QApplication::focusWidget() == shown;
    }));

    QPushButton *close = nullptr;
    for (QPushButton *button : shown->findChildren<QPushButton *>()) {
        // The ampersand is stripped first, so a mnemonic in the caption does not matter.
        if (button->text().remove(u'&') == u"Close"_s)
            close = button;
    }
    ASSERT_NE(close, nullptr);
    t.click(close);
    // The button has to clear the report in the panel model as well as bring the table back.
    EXPECT_EQ(t.f.panel->diskSpace(), nullptr);
    EXPECT_EQ(t.view->content(), FilePanelView::Content::table);
    EXPECT_TRUE(t.view->favoritesBar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }));
}

TEST(FilePanelView, TheQuickViewPaneTakesDropsIntoThePanelsFolderUnderTheWholePanelHighlight)
{
    // The file lies outside the folder that the panel shows, so the drop has a source and a
    // different destination.
    const TestTree tree({"work/", "elsewhere/x.txt"});
    ViewFixture t(false);
    const PanelLocation work = PanelLocation::directory(tree.url("work"));
    t.f.show(work, workListing());
    t.makeAndShow();
    t.view->setShowsQuickView(true);
    QWidget *pane = t.view->quickViewPane();

    // The events only point to this data, so it must outlive both of them.
    std::unique_ptr<QMimeData> data(
        PanelDragPasteboard::makeMimeData({tree.url("elsewhere/x.txt")}));
    const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(5, 5), copyOrMove, data.get(), Qt::LeftButton, {});
    // Handled before the call returns, so acceptance and highlight can be read on the next lines.
    QCoreApplication::sendEvent(pane, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(t.view->dropHighlight(), PanelDropHighlight::panel());
    EXPECT_TRUE(t.view->dropHighlightOverlay()->isVisible());
    EXPECT_TRUE(t.view->dropHighlightOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The highlight takes the rectangle of the pane's parent rather than that of the pane.
    EXPECT_EQ(t.view->dropHighlightOverlay()->geometry(),
              t.view->quickViewPane()->parentWidget()->geometry());

    // The drop carries the same data and ends the drag, so the highlight must go out with it.
    QDropEvent drop(QPoint(5, 5), copyOrMove, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(pane, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(t.drops.size(), 1);
    EXPECT_EQ(t.drops[0].first, QList<FileURL>{tree.url("elsewhere/x.txt")});
    // The pane has no rows to drop on, so the destination is the panel's own folder.
    EXPECT_EQ(t.drops[0].second, tree.url("work"));
    EXPECT_EQ(t.view->dropHighlight(), std::nullopt);
    EXPECT_FALSE(t.view->dropHighlightOverlay()->isVisible());
}

TEST(FilePanelView, ARightClickOnARowShowsItsCommandsAndHandsOnTheChoice)
{
    ViewFixture t;
    const PanelContextCommand copyPath =
        PanelContextCommand::copyPath(fileURL("/work/Docs"), PanelContextCommand::Subject::folder);
    t.contextCommands = {copyPath};
    t.makeAndShow();
    PanelTableView *table = t.view->tableView();
    // A row that is not found becomes -1 and stops the test at the next line.
    const int row = int(table->tableModel()->rowIndex(u"Docs"_s).value_or(-1));
    ASSERT_GE(row, 0);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    // visualRect() is in viewport coordinates, so the mapping starts at the viewport; from the
    // table itself the header's height would be missing.
    QTest::mouseClick(t.window.windowHandle(), Qt::RightButton, {},
                      table->viewport()->mapTo(&t.window, cell.center()));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(t.activations, 0);
    // The callback ran once, for the row under the pointer, and the cursor moved there too.
    EXPECT_EQ(t.rightClickedRows, QList<QString>{u"Docs"_s});
    EXPECT_EQ(t.f.panel->cursorID(), text("Docs"));
    ASSERT_EQ(menu->actions().size(), 1);
    // The command handed to the window must equal the one that the test supplied for the menu.
    menu->actions().first()->trigger();
    EXPECT_EQ(t.chosenCommands, QList<PanelContextCommand>{copyPath});
}

TEST(FilePanelView, ReturnOnAFileOpensItThroughTheWindow)
{
    ViewFixture t;
    t.makeAndShow();
    t.view->tableView()->setFocus();
    // Return acts on the row under the cursor, here a file; the URL it opens is the folder joined
    // with the row's name.
    t.f.panel->setCursorID(u"a.txt"_s);
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.opened, QList<FileURL>{fileURL("/work/a.txt")});
}

TEST(FilePanelView, ShowsAPathWithMarkupAndAmpersandsWordForWord)
{
    ViewFixture t;
    const PanelLocation odd = folder("/work/<b>R&D</b>");
    // Shown before the view is made, so the label starts out with the odd path.
    t.f.show(odd, workListing());
    t.makeAndShow();
    EXPECT_EQ(t.view->pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(t.view->pathLabel()->text(), t.f.panel->pathText());
    EXPECT_TRUE(t.view->pathLabel()->text().contains(u"<b>R&D</b>"_s));
    EXPECT_EQ(t.view->pathLabel()->focusPolicy(), Qt::NoFocus);

    // Too narrow for the path: elided in the middle, but it still holds the whole path.
    t.window.resize(150, 500);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return t.view->pathLabel()->text() != t.f.panel->pathText(); }));
    EXPECT_TRUE(t.view->pathLabel()->text().contains(u"…"_s));
    // Whatever needs the full path must use path(), as text() can hold the shortened form.
    EXPECT_EQ(t.view->pathLabel()->path(), t.f.panel->pathText());
}

TEST(FilePanelView, LoadsOnFirstShowAndWhenTheSceneBecomesActive)
{
    ViewFixture t;
    t.make();
    // Taken after make(), so that just the loads caused by showing are counted.
    const qsizetype before = t.loads();
    t.show();
    t.waitForLoads(before + 1);
    EXPECT_EQ(t.loads(), before + 1);
    EXPECT_EQ(t.f.disk.requests().last(), folder("/work"));

    // Showing again loads nothing.
    t.view->hide();
    t.view->show();
    // Turns the loop so that a load asked for late would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(t.loads(), before + 1);

    // A reload keeps the cursor where it is.
    t.f.panel->setCursorID(u"b.txt"_s);
    t.view->sceneBecameActive();
    // Waits for the second load in all: one from showing, one from the scene.
    t.waitForLoads(before + 2);
    EXPECT_EQ(t.loads(), before + 2);
    EXPECT_EQ(t.f.panel->cursorID(), text("b.txt"));

    // A sheet that opens and closes activates the window again: no load.
    auto *dialog = new QDialog(&t.window);
    // Window modality ties the dialog to this window, as a sheet would be.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    dialog->close();
    QApplication::setActiveWindow(&t.window);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(t.loads(), before + 2);
}

TEST(FilePanelView, AViewDestroyedDuringItsFirstLoadIsNotTouchedWhenItEnds)
{
    ViewFixture t;
    // The load stays unanswered until release(), which leaves time to delete the view in the
    // middle of it.
    t.f.disk.hold(Operation::load, true);
    t.make();
    t.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.f.disk.heldCount() == 1; }));
    ASSERT_EQ(t.f.disk.heldCount(), 1);
    // Taken while the request is still held, so that the cancellation can be seen after the view
    // is gone.
    const std::stop_token stop = t.f.disk.heldStopToken(0);
    // Deleting a child also takes it out of its parent, so the window does not delete it again.
    delete t.view;
    EXPECT_TRUE(stop.stop_requested());
    // The answer arrives with the view gone; work that still used the view would run in the turns
    // that follow.
    t.f.disk.release(0);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // The panel model outlives the view and keeps its location.
    EXPECT_EQ(t.f.panel->location(), folder("/work"));
}

TEST(FilePanelView, RestoringThePaneLayoutFitsEachTableAgain)
{
    // Made first, so that it outlives the views.
    PanelFixture other;
    other.show(folder("/work"), workListing());
    ViewFixture t;
    t.make();
    auto *splitter = new QSplitter(&t.window);
    t.window.layout()->addWidget(splitter);
    // Adding the view to the splitter moves it out of the window's layout.
    splitter->addWidget(t.view);
    // The second view gets no callbacks and no drag actions, as only its size matters here.
    auto *right = new FilePanelView(other.panel.get(), PanelSide::right, {}, {}, splitter);
    splitter->addWidget(right);
    t.show();

    // Narrows the first column on purpose, so that a restore that left it alone would be noticed.
    for (FilePanelView *view : {t.view, right})
        view->tableView()->horizontalHeader()->resizeSection(0, 10);
    restorePaneContentLayout(splitter);
    for (FilePanelView *view : {t.view, right}) {
        PanelTableView *table = view->tableView();
        // The expected width is worked out from the table's width after the restore, not from the
        // one before it.
        EXPECT_EQ(table->horizontalHeader()->sectionSize(0),
                  PanelColumnLayout(table->width(), false).sectionWidths().first());
        // The pane width that the view reports must match its restored width too.
        EXPECT_EQ(view->paneWidth(), view->width());
    }
}

} // namespace
} // namespace Bifold
