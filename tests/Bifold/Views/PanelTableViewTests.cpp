/*
 * Drives a panel's table with real window events and checks that the cursor, the marks, the scroll
 * offset and the focus stay in step between the panel and the view. `TableFixture` puts the table
 * into a shown window over a scripted disk, and its helpers turn row ids into points to click.
 * Mouse events that pass the viewport's filters are recorded by the table, and keys the table
 * leaves alone are recorded by the window, so a test can tell consumed events from forwarded ones.
 * Navigation ends in the event loop, so tests wait for it before they look at the new folder.
 */
#include "Bifold/Views/Panel/PanelTableView.h"

#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/Views/Panel/ActiveTableFocus.h"
#include "Bifold/Views/Panel/PanelColumnLayout.h"
#include "Bifold/Views/Panel/PanelContextMenu.h"
#include "Bifold/Views/Panel/PanelRowDelegate.h"
#include "Bifold/Views/Panel/PanelTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

using namespace Testing;

// A table that records the mouse events that reach it past its viewport's filters.
class RecordingTable final : public PanelTableView
{
public:
    using PanelTableView::PanelTableView;

    QList<QEvent::Type> mouseEvents;

protected:
    // Records first and then calls the base class, as the two handlers below do, so the table
    // still behaves as it would unrecorded.
    void mousePressEvent(QMouseEvent *event) override
    {
        mouseEvents.append(event->type());
        PanelTableView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        mouseEvents.append(event->type());
        PanelTableView::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        mouseEvents.append(event->type());
        PanelTableView::mouseDoubleClickEvent(event);
    }
};

// The window around the table, which must never see the keys the table takes.
class Window final : public QWidget
{
public:
    QList<int> keys;

protected:
    // Qt offers a key that the focused child ignores to its parent, so a key listed here is one
    // the table did not accept.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// The number is padded to three digits, as in "file007.bin". With ".." on top, "Docs" is row 1,
// "notes.txt" row 2 and file number n row n + 3.
QList<DirectoryItem> numberedFiles(int count)
{
    QList<DirectoryItem> items{entry("Docs/"), entry("notes.txt", 2'000)};
    for (int index = 0; index < count; ++index)
        items.append(entry(qPrintable(u"file%1.bin"_s.arg(index, 3, 10, QChar(u'0')))));
    return items;
}

// Members are destroyed in reverse order: the window goes first and takes the table with it, so
// the table does not outlive the panel it shows.
struct TableFixture
{
    PanelFixture f;
    Window window;
    RecordingTable *table = nullptr;

    explicit TableFixture(const QList<DirectoryItem> &items = numberedFiles(3))
    {
        // The listings must be in place before the reload below, which reads them.
        f.disk.setListing(folder("/work"), snapshot(items));
        f.disk.setListing(folder("/work/Docs"), snapshot(entries({"inner.txt"})));
        // The parent of a folder is written with a trailing "/".
        f.disk.setListing(folder("/work/"), snapshot(items));
        table = new RecordingTable(f.panel.get(), PanelSide::left, &window);
        // There is no layout, so the size is set by hand; the expected column widths and the
        // points clicked depend on these 800 pixels.
        table->setGeometry(0, 0, 800, 400);
        window.resize(800, 400);
        await(f.panel->reload(Anchor::top(), folder("/work")));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget has keyboard focus only in the active window, so the window is activated before
        // the table asks for focus.
        QApplication::setActiveWindow(&window);
        table->setFocus();
    }

    // Gives -1 for an id that is not listed, which matches no row of the table.
    [[nodiscard]] int rowOf(const char *id) const
    {
        return table->tableModel()->rowIndex(QString::fromUtf8(id)).value_or(-1);
    }

    // The middle of a row's name, in the window's coordinates.
    [[nodiscard]] QPoint rowPoint(int row, int x = 60) const
    {
        const QPoint inViewport(x, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
        return table->viewport()->mapTo(&window, inViewport);
    }
    [[nodiscard]] QPoint belowRows() const
    {
        // The point lies three row heights below the top of the last row. The list must be short
        // enough for that spot to be inside the viewport.
        const int last = table->model()->rowCount() - 1;
        return table->viewport()->mapTo(
            &window, QPoint(60, table->rowViewportPosition(last) + 3 * table->rowHeight(last)));
    }

    void click(QPoint point, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window.windowHandle(), button, modifiers, point);
    }
    // Sends a complete click before the double click, so handlers for single clicks run first.
    void doubleClick(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, modifiers, point);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    [[nodiscard]] QList<int> selectedRows() const
    {
        QList<int> rows;
        // `selectedRows` reports a row only if all its columns are selected, so a single selected
        // cell would not pass as a shown cursor.
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    }
    // The cursor is the current row and the only selected one.
    void expectCursorShown(const char *id) const
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(f.panel->cursorID(), text(id));
        EXPECT_EQ(table->currentIndex().row(), rowOf(id));
        EXPECT_EQ(selectedRows(), QList<int>{rowOf(id)});
    }
    [[nodiscard]] bool isRowVisible(int row) const
    {
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        // The whole name cell has to be inside; a row cut off at the edge counts as not visible.
        return table->viewport()->rect().contains(rect);
    }
    // The table starts navigation on its own; the scripted disk answers from the event loop.
    [[nodiscard]] bool waitForLocation(const PanelLocation &location) const
    {
        // Returns at once if the panel is already there. Otherwise it waits for one change of
        // location, and a change to a different folder gives false.
        QSignalSpy spy(f.panel.get(), &FilePanelViewModel::locationChanged);
        return f.panel->location() == location ||
               (spy.wait(5000) && f.panel->location() == location);
    }
};

TEST(PanelTableView, IsAFixedTableFilledByItsColumnLayout)
{
    TableFixture t;
    const QHeaderView *header = t.table->horizontalHeader();
    EXPECT_EQ(header->count(), 3);
    // The widths add up to 734 of the table's 800 pixels, which leaves a strip without columns at
    // the right.
    EXPECT_EQ(header->sectionSize(0), 367);
    EXPECT_EQ(header->sectionSize(1), 183);
    EXPECT_EQ(header->sectionSize(2), 184);
    EXPECT_FALSE(header->sectionsMovable());
    EXPECT_FALSE(header->sectionsClickable());
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(t.table->isSortingEnabled());
    EXPECT_FALSE(t.table->showGrid());
    EXPECT_FALSE(t.table->tabKeyNavigation());
    EXPECT_EQ(t.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t.table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t.table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(t.table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(t.table->rowHeight(1), PanelRowDelegate::rowHeight(t.table->font()));

    // A search listing adds "Path", and the sections follow the width.
    t.f.panel->showSearchResults(u"*"_s, {searchHit("/work/a.txt")});
    // Widened after the search, so the widths must follow both the new column and the new size.
    t.table->setGeometry(0, 0, 1000, 400);
    EXPECT_EQ(header->count(), 4);
    const QList<int> expected = PanelColumnLayout(1000, true).sectionWidths();
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(header->sectionSize(section), expected[section]);
}

TEST(PanelTableView, ALoadShowsItsCursorAndKeysMoveIt)
{
    // 303 rows are far taller than the viewport, so the checks for visibility need real scrolling.
    TableFixture t(numberedFiles(300));
    t.expectCursorShown("Docs");

    // A load that names the cursor's row: current, selected and scrolled into view.
    await(t.f.panel->reload(Anchor::id(u"file250.bin"_s)));
    t.expectCursorShown("file250.bin");
    EXPECT_TRUE(t.isRowVisible(t.rowOf("file250.bin")));

    t.key(Qt::Key_Down);
    t.expectCursorShown("file251.bin");
    t.key(Qt::Key_Up);
    t.key(Qt::Key_Up);
    t.expectCursorShown("file249.bin");
    t.key(Qt::Key_End);
    t.expectCursorShown("file299.bin");
    EXPECT_TRUE(t.isRowVisible(t.rowOf("file299.bin")));
    // Left and Right must change neither the row nor, as checked at the end, the horizontal
    // offset.
    t.key(Qt::Key_Left);
    t.key(Qt::Key_Right);
    t.expectCursorShown("file299.bin");
    t.key(Qt::Key_Home);
    t.expectCursorShown("..");
    EXPECT_EQ(t.table->horizontalScrollBar()->value(), 0);
    // Navigation keys never reach the window behind the table.
    EXPECT_TRUE(t.window.keys.isEmpty());
}

TEST(PanelTableView, NoReloadClearsTheCursorAndTheSameListingKeepsItsScrollOffset)
{
    TableFixture t(numberedFiles(300));
    await(t.f.panel->reload(Anchor::id(u"file150.bin"_s)));
    // Moves the offset away from where the reload put it, so scrolling to the cursor again would
    // show up as a different value. The row has to stay visible, or the next reload would have a
    // reason to scroll.
    t.table->verticalScrollBar()->setValue(t.table->verticalScrollBar()->value() + 3);
    const int offset = t.table->verticalScrollBar()->value();
    ASSERT_TRUE(t.isRowVisible(t.rowOf("file150.bin")));
    const QSignalSpy cursorSpy(t.f.panel.get(), &FilePanelViewModel::cursorIDChanged);
    const QSignalSpy resetSpy(t.table->model(), &QAbstractItemModel::modelReset);

    // New rows in the same folder: a reset of the table, the cursor untouched.
    QList<DirectoryItem> more = numberedFiles(300);
    // Appended at the end, so the rows above keep their positions and the old offset still shows
    // the same files.
    more.append(entry("zzz.txt"));
    t.f.disk.setListing(folder("/work"), snapshot(more));
    await(t.f.panel->reload(Anchor::keep()));
    EXPECT_EQ(resetSpy.count(), 1);
    EXPECT_EQ(cursorSpy.count(), 0);
    t.expectCursorShown("file150.bin");
    EXPECT_EQ(t.table->verticalScrollBar()->value(), offset);

    // Hiding the cursor's row moves the cursor to the top, never to no cursor.
    t.f.disk.setListing(folder("/work"), snapshot(entries({"Docs/", "a"})));
    await(t.f.panel->reload(Anchor::keep()));
    // The cursor goes to the first entry below "..", not to ".." itself.
    t.expectCursorShown("Docs");
    EXPECT_TRUE(t.isRowVisible(t.rowOf("Docs")));
}

TEST(PanelTableView, MarkedRowsAreRedNamesNotSelections)
{
    QList<DirectoryItem> items = numberedFiles(3);
    // Other kinds of file join the list so that their cells, too, are checked for red.
    items.append(entry("README.md", 12));
    items.append(entry("index.html", 1234567));
    items.append(entry("photo.jpg", 5));
    TableFixture t(items);
    t.f.panel->setSelectedIDs({u"notes.txt"_s, u"file001.bin"_s});
    // Puts the cursor on a marked row: its name has to stay red on the selection's background as
    // well.
    t.f.panel->setCursorID(u"file001.bin"_s);
    t.expectCursorShown("file001.bin");

    const QImage image = t.table->viewport()->grab().toImage();
    const auto redPixels = [&](const QRect &area) {
        int count = 0;
        // Cells are measured in logical pixels and the image in device pixels. At a ratio of 2, a
        // cell at (0, 20) of 367 by 20 becomes (0, 40) of 734 by 40.
        const QRect scaled(area.topLeft() * image.devicePixelRatio(),
                           area.size() * image.devicePixelRatio());
        for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
            for (int x = scaled.left(); x <= scaled.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Counts only strong red. Smoothed glyph edges blend with the background and may
                // fall outside these limits, so a marked name needs just more than 20 such pixels.
                if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80)
                    ++count;
            }
        }
        return count;
    };
    const PanelTableModel *model = t.table->tableModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int section = 0; section < model->columnCount(); ++section) {
            const QRect cell = t.table->visualRect(model->index(row, section));
            // Marking colours the name alone; the size and date of a marked row must hold no red
            // at all.
            const bool marked = section == 0 && model->isMarked(row);
            SCOPED_TRACE(testing::Message() << "row " << row << " section " << section);
            if (marked)
                EXPECT_GT(redPixels(cell), 20);
            else
                EXPECT_EQ(redPixels(cell), 0);
        }
    }
}

TEST(PanelTableView, ADropHighlightTintsItsRowButNotItsPath)
{
    TableFixture t;
    t.f.panel->showSearchResults(u"*"_s, {searchHit("/work/a.txt"), searchHit("/work/b.txt")});
    // Keeps the cursor off both compared rows, since its selection would change their backgrounds
    // too.
    t.f.panel->setCursorID(u".."_s);
    t.table->setDropHighlightRowID(u"/work/a.txt"_s);
    const QImage image = t.table->viewport()->grab().toImage();
    const auto background = [&](int row, int section) {
        // The cell's first pixels hold no text.
        const QRect cell = t.table->visualRect(t.table->model()->index(row, section));
        return image.pixelColor(QPoint(cell.left() + 1, cell.top() + 1) * image.devicePixelRatio());
    };
    const int highlighted = t.rowOf("/work/a.txt");
    const int plain = t.rowOf("/work/b.txt");
    // In a search the sections are name, path, size and date, so this covers all but the path at
    // section 1.
    for (const int section : {0, 2, 3})
        EXPECT_NE(background(highlighted, section), background(plain, section)) << section;
    EXPECT_EQ(background(highlighted, 1), background(plain, 1));
}

TEST(PanelTableView, GlyphsAndRowsGrowWithTheFont)
{
    TableFixture t;
    EXPECT_EQ(PanelRowDelegate::glyphSide(QApplication::font()), 16);
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 2);
    EXPECT_GE(PanelRowDelegate::glyphSide(large), 28);
    const int height = t.table->rowHeight(0);
    // The new font alone must change the row height, with no reload in between.
    t.table->setFont(large);
    EXPECT_GT(t.table->rowHeight(0), height);
    EXPECT_EQ(t.table->rowHeight(0), PanelRowDelegate::rowHeight(large));
}

TEST(PanelTableView, ClicksMoveTheCursorAndOnlyRowsCount)
{
    TableFixture t(numberedFiles(3));
    const QSignalSpy activations(t.table, &PanelTableView::activateRequested);
    const QSignalSpy clicks(t.table, &PanelTableView::rowClicked);

    t.click(t.rowPoint(t.rowOf("file001.bin")));
    t.expectCursorShown("file001.bin");
    EXPECT_EQ(activations.count(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<PanelRow>().id, u"file001.bin");
    // The table gets the click too.
    EXPECT_EQ(t.table->mouseEvents,
              (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));

    // Right of the columns is still the row.
    t.click(t.rowPoint(t.rowOf("file002.bin"), 790));
    t.expectCursorShown("file002.bin");

    t.click(t.belowRows());
    // Still the two clicks on rows: the one below them is not reported, does not activate the
    // panel and leaves the cursor alone.
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(activations.count(), 2);
    t.expectCursorShown("file002.bin");

    // Ctrl on the cursor's row would deselect it; the cursor stays shown.
    t.click(t.rowPoint(t.rowOf("file002.bin")), Qt::ControlModifier);
    t.expectCursorShown("file002.bin");
    // Ctrl and Alt clicks are the table's alone: it moves its current row, the panel follows.
    t.click(t.rowPoint(t.rowOf("notes.txt")), Qt::AltModifier);
    t.click(t.rowPoint(t.rowOf("file000.bin")), Qt::ControlModifier);
    t.expectCursorShown("file000.bin");
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(activations.count(), 2);
}

TEST(PanelTableView, DoubleClicksOpenFoldersAndFilesWithoutTheTableSeeingThem)
{
    TableFixture t(numberedFiles(3));
    const QSignalSpy opened(t.table, &PanelTableView::openFileRequested);
    const QSignalSpy doubleClicks(t.table, &PanelTableView::rowDoubleClicked);

    t.doubleClick(t.rowPoint(t.rowOf("notes.txt")));
    t.expectCursorShown("notes.txt");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<FileURL>(), fileURL("/work/notes.txt"));
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_FALSE(t.table->mouseEvents.contains(QEvent::MouseButtonDblClick));
    // The first click's press and release; the double click and its release are swallowed.
    EXPECT_EQ(t.table->mouseEvents,
              (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));

    t.doubleClick(t.rowPoint(t.rowOf("Docs")));
    ASSERT_TRUE(t.waitForLocation(folder("/work/Docs")));
    EXPECT_EQ(opened.count(), 1);
    // One release for each of the two double clicks, both from the first click of the pair.
    EXPECT_EQ(t.table->mouseEvents.count(QEvent::MouseButtonRelease), 2);

    // The ".." row leads to "/work/", a location the fixture lists separately from "/work".
    t.doubleClick(t.rowPoint(t.rowOf("..")));
    ASSERT_TRUE(t.waitForLocation(folder("/work/")));
    EXPECT_EQ(opened.count(), 1);
}

TEST(PanelTableView, ShiftClicksMarkFromTheCursorBeforeTheClick)
{
    TableFixture t(numberedFiles(4));
    QSignalSpy shiftClicks(t.table, &PanelTableView::rowShiftClicked);
    // Rows: "..", Docs, notes.txt, file000.bin to file003.bin.
    t.f.panel->setCursorID(u"notes.txt"_s);
    ASSERT_EQ(t.rowOf("notes.txt"), 2);

    // From the cursor at row 2 to the clicked row 5, both ends included, four rows are marked. The
    // signal carries the cursor from before the click, so it has to be read before the cursor
    // moves.
    t.click(t.rowPoint(5), Qt::ShiftModifier);
    EXPECT_EQ(sorted(t.f.panel->selectedIDs()),
              (QStringList{u"file000.bin"_s, u"file001.bin"_s, u"file002.bin"_s, u"notes.txt"_s}));
    t.expectCursorShown("file002.bin");
    ASSERT_EQ(shiftClicks.count(), 1);
    EXPECT_EQ(shiftClicks.at(0).at(0).value<std::optional<QString>>(), text("notes.txt"));

    // A shift-double-click is a second shift click from the new cursor, and opens nothing.
    const QSignalSpy opened(t.table, &PanelTableView::openFileRequested);
    shiftClicks.clear();
    t.doubleClick(t.rowPoint(6), Qt::ShiftModifier);
    EXPECT_EQ(opened.count(), 0);
    // The press of the first click and the double click itself.
    ASSERT_EQ(shiftClicks.count(), 2);
    // The first press still finds the cursor on file002.bin and moves it to file003.bin, which the
    // double click then reports as its starting row.
    EXPECT_EQ(shiftClicks.at(0).at(0).value<std::optional<QString>>(), text("file002.bin"));
    EXPECT_EQ(shiftClicks.last().at(0).value<std::optional<QString>>(), text("file003.bin"));
    EXPECT_TRUE(t.f.panel->selectedIDs().contains(u"file003.bin"_s));
    t.expectCursorShown("file003.bin");
    // Unlike a plain double click, one with Shift is passed on to the table.
    EXPECT_TRUE(t.table->mouseEvents.contains(QEvent::MouseButtonDblClick));
}

TEST(PanelTableView, RightClicksOnRowsMoveTheCursorAndAreConsumed)
{
    TableFixture t(numberedFiles(3));
    const QSignalSpy rightClicks(t.table, &PanelTableView::rowRightClicked);
    const QSignalSpy activations(t.table, &PanelTableView::activateRequested);

    const QPoint point = t.rowPoint(t.rowOf("file001.bin"));
    t.click(point, {}, Qt::RightButton);
    t.expectCursorShown("file001.bin");
    ASSERT_EQ(rightClicks.count(), 1);
    EXPECT_EQ(rightClicks.at(0).at(0).value<PanelRow>().id, u"file001.bin");
    // The second argument is the click's position in global coordinates, not in those of the
    // table.
    EXPECT_EQ(rightClicks.at(0).at(1).toPoint(), t.window.mapToGlobal(point));
    EXPECT_EQ(activations.count(), 1);
    // Neither the press nor the release reached the table, so the panel moved the cursor itself.
    EXPECT_TRUE(t.table->mouseEvents.isEmpty());

    t.click(t.belowRows(), {}, Qt::RightButton);
    EXPECT_EQ(rightClicks.count(), 1);
    EXPECT_EQ(t.table->mouseEvents,
              (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    t.expectCursorShown("file001.bin");
}

TEST(PanelTableView, WhileAPanelMenuIsOpenClicksAreLeftToTheTable)
{
    TableFixture t(numberedFiles(3));
    const QSignalSpy clicks(t.table, &PanelTableView::rowClicked);
    const QSignalSpy rightClicks(t.table, &PanelTableView::rowRightClicked);
    // The flag is static and outlives the test, so it must be cleared again or later tests would
    // have their clicks ignored. Nothing between the two calls may return early.
    PanelContextMenu::setTracking(true);
    t.click(t.rowPoint(t.rowOf("file000.bin")), {}, Qt::RightButton);
    t.doubleClick(t.rowPoint(t.rowOf("file000.bin")));
    PanelContextMenu::setTracking(false);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(rightClicks.count(), 0);
    EXPECT_TRUE(t.table->mouseEvents.contains(QEvent::MouseButtonDblClick));
}

TEST(PanelTableView, ReturnOpensTheCursorsRowAndNeverReachesTheWindow)
{
    TableFixture t(numberedFiles(1));
    const QSignalSpy opened(t.table, &PanelTableView::openFileRequested);

    t.f.panel->setCursorID(u"notes.txt"_s);
    t.key(Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<FileURL>(), fileURL("/work/notes.txt"));

    t.f.panel->setCursorID(u"Docs"_s);
    // The Enter key of the number pad has its own key code and must work like Return.
    t.key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(t.waitForLocation(folder("/work/Docs")));

    t.f.panel->setCursorID(u".."_s);
    t.key(Qt::Key_Return);
    ASSERT_TRUE(t.waitForLocation(folder("/work/")));
    // Only the file was requested for opening; the two folder rows navigated inside the panel.
    EXPECT_EQ(opened.count(), 1);
    EXPECT_TRUE(t.window.keys.isEmpty());
}

TEST(PanelTableView, TheActivePanelsTablePullsTheFocusBack)
{
    TableFixture t;
    // A second widget to take the focus. It is declared after the fixture, so it is destroyed
    // before its parent window, which would otherwise delete an object on the stack.
    QWidget field(&t.window);
    field.setFocusPolicy(Qt::StrongFocus);
    field.setGeometry(0, 390, 10, 10);
    field.show();
    QSignalSpy focusSpy(t.table, &PanelTableView::focusSideChanged);
    field.setFocus();
    ASSERT_EQ(focusSpy.count(), 1);
    // Losing the focus is reported as no side at all.
    EXPECT_EQ(focusSpy.at(0).at(0).value<std::optional<PanelSide>>(), std::nullopt);

    // A newer update drops the pending attempt.
    t.table->updateActiveFocus(true, true);
    t.table->updateActiveFocus(true, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field.hasFocus());

    focusSpy.clear();
    t.table->updateActiveFocus(true, true);
    EXPECT_FALSE(t.table->hasFocus()); // one turn of the event loop later
    // The attempt is queued, so the focus arrives only while the event loop runs.
    ASSERT_TRUE(focusSpy.wait(5000));
    EXPECT_TRUE(t.table->hasFocus());
    EXPECT_EQ(focusSpy.at(0).at(0).value<std::optional<PanelSide>>(), PanelSide::left);

    // Focus lent to a popup is not lost.
    focusSpy.clear();
    field.setFocus(Qt::PopupFocusReason);
    EXPECT_EQ(focusSpy.count(), 0);
}

TEST(PanelTableView, AHiddenTableTriesFiveTimesAndAgainAfterAnInactiveUpdate)
{
    TableFixture t;
    QWidget field(&t.window);
    field.setFocusPolicy(Qt::StrongFocus);
    field.show();
    field.setFocus();
    // A hidden widget can't take the focus, so every attempt from here on fails.
    t.table->hide();
    t.table->updateActiveFocus(true, true);
    // Ten turns are twice the expected five attempts, so the count shows a limit and not merely
    // the end of the loop.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(t.table->findChild<ActiveTableFocus *>()->attempts(), 5);
    t.table->show();
    // Repeating the same active update does not start new attempts, even though the table could
    // now take the focus.
    t.table->updateActiveFocus(true, true);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(t.table->hasFocus());

    QSignalSpy focusSpy(t.table, &PanelTableView::focusSideChanged);
    // An inactive update resets the exhausted attempts, so the active one after it tries again.
    t.table->updateActiveFocus(false, true);
    t.table->updateActiveFocus(true, true);
    ASSERT_TRUE(focusSpy.wait(5000));
    EXPECT_TRUE(t.table->hasFocus());
}

} // namespace
} // namespace Bifold
