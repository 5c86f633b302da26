/*
 * Tests panel drag and drop at two levels: the pasteboard, icon and rule helpers by direct calls,
 * and a real PanelTableView by synthetic events. For the table tests, DragFixture installs a
 * bridge whose callbacks ask the real view model for proposals and write their effects to a
 * Recorder. A test sends an enter, then moves, a leave or a drop, and reads the Recorder and the
 * event's own accepted state. Outgoing drags start from mouse input and end in a runner that saves
 * the drag's data and returns a preset action, so no system drag loop runs. The relay, shared by
 * fixture and bridge, carries the state of the window's own drag.
 */
#include "Bifold/Views/Panel/PanelDrag.h"

#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/Views/Panel/PanelTableModel.h"
#include "Bifold/Views/Panel/PanelTableView.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

using namespace Testing;

[[nodiscard]] QByteArray bytes(const char *text)
{
    return QByteArray(text);
}

// Turns URLs into their path bytes so that comparisons also hold for names that are not UTF-8,
// which a decoded string could not tell apart.
[[nodiscard]] QList<QByteArray> encodedPaths(const QList<FileURL> &urls)
{
    QList<QByteArray> result;
    for (const FileURL &url : urls)
        result.append(url.encodedPath());
    return result;
}

// Data as another program's drop delivers it: the bytes as sent. (QMimeData::setData would
// parse a URI list into URLs and lose bytes that are not UTF-8.)
class RawMimeData final : public QMimeData
{
public:
    // Pairs of format and content. A list keeps the order, which formats() reports unchanged.
    QList<std::pair<QString, QByteArray>> raw;

    [[nodiscard]] QStringList formats() const override
    {
        QStringList result;
        for (const auto &[format, content] : raw)
            result.append(format);
        return result;
    }

protected:
    // Returns the bytes of the first pair with exactly this format name and ignores the wanted
    // type, so nothing is converted on the way. An unknown format gives an invalid QVariant, which
    // data() turns into an empty array.
    [[nodiscard]] QVariant retrieveData(const QString &format, QMetaType) const override
    {
        for (const auto &[each, content] : raw) {
            if (each == format)
                return content;
        }
        return {};
    }
};

TEST(PanelDragPasteboard, FilesAreReadFromTheFirstFormThatHasAny)
{
    // A file URL may name the machine it lives on, so the host has to be read at run time for the
    // case that expects it to count as local.
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        QList<QByteArray> paths;
        // Compared only when paths are expected. With no files the loop checks just the empty list
        // and hasFiles.
        bool isFromText;
    };
    const QString uriList = u"text/uri-list"_s;
    const QString plain = u"text/plain"_s;
    // The URI list comes first; the plain text is read when that list yields no file, as in the
    // case with a web URL followed by "/tmp/a". In text, a web URL is skipped, but a line of prose
    // voids the whole list: "see /tmp/a" also discards the valid "/tmp/b" after it. Escapes become
    // single bytes, so %FF%20%25 ends up as the byte FF, a space and a percent sign.
    const Case cases[] = {
        {"a URI list without its comments, CR LF",
         {{uriList, "# from somewhere\r\nfile:///tmp/a\r\nfile:///tmp/b%20c\r\n"}},
         {"/tmp/a", "/tmp/b c"},
         false},
        {"web URLs among file URLs are left out",
         {{uriList, "https://example.org/x\nfile:///tmp/a\n"}},
         {"/tmp/a"},
         false},
        {"a file of another host is no file",
         {{uriList, "file://otherhost.example/etc/passwd\n"}},
         {},
         false},
        {"localhost and this machine are here",
         {{uriList, "file://localhost/tmp/a\nfile://" + here + "/tmp/b\n"}},
         {"/tmp/a", "/tmp/b"},
         false},
        {"escaped bytes that are not UTF-8",
         {{uriList, "file:///tmp/%FF%20%25"}},
         {"/tmp/\xFF %"},
         false},
        {"raw bytes that are not UTF-8",
         {{uriList, "file:///tmp/\xFF\xFE\n"}},
         {"/tmp/\xFF\xFE"},
         false},
        {"web URLs only, then a path list",
         {{uriList, "https://example.org/\n"}, {plain, "/tmp/a\n"}},
         {"/tmp/a"},
         true},
        {"a path list", {{plain, "/tmp/a\r\n\r\n/tmp/b c\n"}}, {"/tmp/a", "/tmp/b c"}, true},
        {"a path list that is not UTF-8", {{plain, "/tmp/\xFF x"}}, {"/tmp/\xFF x"}, true},
        {"file URLs as text", {{plain, "file:///tmp/a\nhttps://example.org/\n"}}, {"/tmp/a"}, true},
        {"prose", {{plain, "see /tmp/a\n/tmp/b\n"}}, {}, true},
        {"nothing of either", {{u"text/html"_s, "<a href=\"file:///tmp/a\">a</a>"}}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawMimeData data;
        data.raw = c.formats;
        const DroppedFiles files = PanelDragPasteboard::fileURLs(data);
        EXPECT_EQ(encodedPaths(files.urls), c.paths);
        // hasFiles has to agree with fileURLs, or a drag would be welcomed that has nothing to
        // drop.
        EXPECT_EQ(PanelDragPasteboard::hasFiles(data), !c.paths.isEmpty());
        if (!c.paths.isEmpty())
            EXPECT_EQ(files.isFromText, c.isFromText);
    }
}

TEST(PanelDragPasteboard, ADragCarriesTheExactBytesAsAURIListOnly)
{
    // The length is given in bytes: seven for "/tmp/d/", then FF, a space and a percent sign make
    // 10.
    const QByteArray name("/tmp/d/\xFF %", 10);
    const FileURL url = FileURL::fromEncodedPath(std::string_view(name.constData(), 10));
    const std::unique_ptr<QMimeData> data(
        PanelDragPasteboard::makeMimeData({url, fileURL("/tmp/e")}));
    // Without a text/plain form a receiving panel cannot take the drag for a path list, which it
    // would treat as a copy.
    EXPECT_EQ(data->formats(), QStringList{u"text/uri-list"_s});
    // Every byte that needs it is escaped, FF as %FF, the space as %20 and the percent sign as
    // %25, and each URL ends in CR LF, the last one too.
    EXPECT_EQ(data->data(u"text/uri-list"_s),
              bytes("file:///tmp/d/%FF%20%25\r\nfile:///tmp/e\r\n"));
    // Reading the data back must give the same bytes, since panels exchange files through this
    // very form.
    const DroppedFiles back = PanelDragPasteboard::fileURLs(*data);
    EXPECT_EQ(encodedPaths(back.urls), (QList<QByteArray>{name, "/tmp/e"}));
}

TEST(PanelDragItems, IconsStepSixPixelsUpToTheFifth)
{
    EXPECT_EQ(PanelDragItems::iconOffsets(1), QList<QPoint>{QPoint(0, 0)});
    // Each offset is six times the index, held at index 4: the fifth icon sits at 24, and the
    // sixth lies exactly on top of it.
    EXPECT_EQ(PanelDragItems::iconOffsets(6),
              (QList<QPoint>{{0, 0}, {6, 6}, {12, 12}, {18, 18}, {24, 24}, {24, 24}}));
    EXPECT_TRUE(PanelDragItems::iconOffsets(0).isEmpty());
    const auto none = [](const FileURL &) { return false; };
    EXPECT_EQ(PanelDragItems::pixmap({fileURL("/a.txt")}, none, 1).size(), QSize(32, 32));
    const QList<FileURL> six = {fileURL("/1"), fileURL("/2"), fileURL("/3"),
                                fileURL("/4"), fileURL("/5"), fileURL("/6")};
    // The pile is as wide as one icon plus the largest offset: 32 + 24 = 56.
    EXPECT_EQ(PanelDragItems::pixmap(six, none, 1).size(), QSize(56, 56));
    EXPECT_TRUE(PanelDragItems::pixmap({}, none, 1).isNull());
    // The centre of the first 32 pixel icon, however many icons are piled up.
    EXPECT_EQ(PanelDragItems::hotSpot, QPoint(16, 16));
}

TEST(PanelDragRules, ADragBeginsAtFourPixelsAndEndsWithoutDeleting)
{
    // The straight-line distance counts, in any direction, and exactly four is enough. Moving 2.8
    // both ways gives about 3.96 and starts nothing; 2.9 both ways gives about 4.10 and does.
    EXPECT_FALSE(PanelDragRules::startsDrag({10, 10}, {13.9, 10}));
    EXPECT_TRUE(PanelDragRules::startsDrag({10, 10}, {14, 10}));
    EXPECT_TRUE(PanelDragRules::startsDrag({10, 10}, {10, 6}));
    EXPECT_FALSE(PanelDragRules::startsDrag({0, 0}, {2.8, 2.8}));
    EXPECT_TRUE(PanelDragRules::startsDrag({0, 0}, {2.9, 2.9}));

    using End = PanelDragRules::DragEnd;
    struct Case
    {
        bool acceptedInsideApp;
        Qt::DropAction result;
        End expected;
    };
    // Acceptance inside the app outranks the drop action, because the receiving panel then does
    // the work itself. Of the outside results only a move matters, since it may have taken files
    // out of the folder shown.
    const Case cases[] = {
        {true, Qt::MoveAction, End::nothing},
        {true, Qt::CopyAction, End::nothing},
        {false, Qt::MoveAction, End::itemsMovedOutside},
        {false, Qt::CopyAction, End::nothing},
        {false, Qt::IgnoreAction, End::nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelDragRules::dragEnd(c.acceptedInsideApp, c.result), c.expected);

    // Either Alt or Ctrl is enough, and further modifiers beside them do no harm. Shift and Meta
    // do not count.
    EXPECT_TRUE(PanelDragRules::isOptionHeld(Qt::AltModifier));
    EXPECT_TRUE(PanelDragRules::isOptionHeld(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(PanelDragRules::isOptionHeld(Qt::ShiftModifier | Qt::MetaModifier));

    // Only real folder entries can be dragged. The parent row and volumes are places to go, so a
    // press on them arms nothing.
    EXPECT_TRUE(PanelDragRules::armsDrag(PanelRow::fromEntry(entry("Docs/"))));
    EXPECT_TRUE(PanelDragRules::armsDrag(PanelRow::fromEntry(entry("a.txt"))));
    EXPECT_FALSE(PanelDragRules::armsDrag(PanelRow::parent()));
    EXPECT_FALSE(PanelDragRules::armsDrag(PanelRow::fromVolume(volume("/media/Stick", "Stick"))));

    PanelDragRelay relay;
    QObject table;
    QObject other;
    // Source and relay are both null here, and a plain comparison would call them equal. Drags
    // from other programs have no source object, so null must never pass for the window's own
    // drag.
    EXPECT_FALSE(PanelDragRules::isOwnDrag(nullptr, relay));
    relay.dragSource = &table;
    EXPECT_TRUE(PanelDragRules::isOwnDrag(&table, relay));
    EXPECT_FALSE(PanelDragRules::isOwnDrag(&other, relay));
    EXPECT_FALSE(PanelDragRules::isOwnDrag(nullptr, relay));
}

// What the bridge of the table under test was asked to do.
struct Recorder
{
    // Read by the bridge at each call, so a test can switch it after the fixture is built.
    bool canAccept = true;
    // Every highlight reported, in order. An empty optional records that the highlight was
    // removed.
    QList<std::optional<PanelDropHighlight>> highlights;
    struct Drop
    {
        PanelDragKind kind;
        QList<FileURL> urls;
        FileURL destination;
    };
    QList<Drop> drops;
    // Counts how often the bridge dropped its proposal, which happens on a leave and after a drop.
    int resets = 0;
    int movedOutside = 0;
    int trashed = 0;
};

// A panel table over a real folder, `tree/work`, with the drag and drop installed.
struct DragFixture
{
    // x.txt lies outside the shown folder, so dropping it is a real change of place, while b.txt
    // and notes.txt are already in it.
    TestTree tree{{"work/Docs/", "work/notes.txt", "work/b.txt", "elsewhere/x.txt"}};
    PanelFixture f;
    // Owns the table as its child. It is declared after the panel fixture and so destroyed before
    // it, which means the table goes while its view model still exists.
    QWidget window;
    PanelTableView *table = nullptr;
    // The same object is handed to the bridge, so tests can look at the state a drag leaves
    // behind.
    std::shared_ptr<PanelDragRelay> relay = std::make_shared<PanelDragRelay>();
    Recorder record;
    // The drag runner's answer and what it saw.
    Qt::DropAction answer = Qt::IgnoreAction;
    bool dropsInsideWindow = false;
    QList<QByteArray> draggedURIList;
    QSize draggedPixmap;
    QPoint draggedHotSpot;
    int drags = 0;

    // The items are the listing to show and are not read from disk, so a test may pass names for
    // which the tree has no file.
    explicit DragFixture(QList<DirectoryItem> items = entries({"Docs/", "b.txt", "notes.txt"}))
    {
        const PanelLocation work = PanelLocation::directory(tree.url("work"));
        f.show(work, snapshot(std::move(items)));
        table = new PanelTableView(f.panel.get(), PanelSide::left, &window);
        table->setGeometry(0, 0, 600, 300);
        window.resize(600, 300);

        PanelDragActions actions{
            .relay = relay,
            .canAcceptFileDrop = [this] { return record.canAccept; },
            .itemsDropped =
                [this](PanelDragKind kind, QList<FileURL> urls, FileURL destination) {
                    record.drops.append({kind, std::move(urls), std::move(destination)});
                },
            .itemsDraggedToTrash = [this](QList<FileURL>) { ++record.trashed; },
            .itemsMovedOutside = [this] { ++record.movedOutside; },
        };
        FilePanelViewModel *panel = f.panel.get();
        // Drag URLs and drop proposals come from the real view model, so the choice of move, copy
        // or refusal in these tests is its own. Only the effects of a drop are replaced by
        // records.
        const PanelDragBridge bridge = PanelDragBridge::table(
            actions, [panel](const PanelRow &row) { return panel->dragURLs(row); },
            [panel](const QList<FileURL> &urls, const std::optional<PanelRow> &row, bool option,
                    bool allowsCopy, bool allowsMove) {
                return panel->dropProposal(urls, row, option, allowsCopy, allowsMove);
            },
            [this](std::optional<PanelDropHighlight> highlight) {
                record.highlights.append(std::move(highlight));
            },
            [this, panel] {
                // Counted and still passed on, so that the view model forgets its proposal as it
                // would in use.
                ++record.resets;
                panel->resetDropProposal();
            });
        // Called while the mouse move is being handled, so the drag is over before the button is
        // released. What the tests need is copied out while the drag is at hand.
        installPanelDragAndDrop(table, bridge, [this](QDrag &drag) {
            ++drags;
            // Split at the line feed, each line keeps its CR and an empty element follows the last
            // one. Two files therefore give three elements.
            draggedURIList = drag.mimeData()->data(u"text/uri-list"_s).split('\n');
            draggedPixmap = drag.pixmap().size();
            draggedHotSpot = drag.hotSpot();
            // A panel of this window takes the drop, as its drop target would.
            if (dropsInsideWindow)
                relay->acceptedInsideApp = true;
            return answer;
        });
        window.show();
        // Mouse input goes through the window's handle, and row positions must be laid out, so the
        // window has to be on screen before a test begins.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    [[nodiscard]] int rowOf(const char *id) const
    {
        // An id that is not in the table gives -1.
        return table->tableModel()->rowIndex(QString::fromUtf8(id)).value_or(-1);
    }
    // The middle of a row's name in the viewport.
    [[nodiscard]] QPoint rowPoint(const char *id) const
    {
        const int row = rowOf(id);
        return {60, table->rowViewportPosition(row) + table->rowHeight(row) / 2};
    }
    [[nodiscard]] QPoint belowRows() const
    {
        // Three row heights below the top of the last row. If that row starts at 60 and is 20
        // high, the point is at 120, clear of its end at 80. The list must be short enough to
        // leave such space in the viewport.
        const int last = table->model()->rowCount() - 1;
        return {60, table->rowViewportPosition(last) + 3 * table->rowHeight(last)};
    }
    // Mouse events are sent in window coordinates, while row positions are relative to the
    // viewport, which may start below a header.
    [[nodiscard]] QPoint inWindow(QPoint viewportPoint) const
    {
        return table->viewport()->mapTo(&window, viewportPoint);
    }

    // Presses at the point and moves the pointer by `distance`, then lets go.
    void pressAndMove(QPoint viewportPoint, int distance) const
    {
        // Events sent to the window handle pass through Qt's own search for the widget under the
        // pointer, as real input does. The whole distance is covered in one move, so the threshold
        // is tested once, at exactly that distance.
        QWindow *handle = window.windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, inWindow(viewportPoint));
        QTest::mouseMove(handle, inWindow(viewportPoint + QPoint(distance, 0)));
        QTest::mouseRelease(handle, Qt::LeftButton, {},
                            inWindow(viewportPoint + QPoint(distance, 0)));
    }

    // Drag events as the window system delivers them to the table's viewport.
    template <typename Event> bool send(Event &event)
    {
        // The answer is read from the event, because the return value of sendEvent tells whether
        // it was handled and not whether the drag was accepted.
        QCoreApplication::sendEvent(table->viewport(), &event);
        return event.isAccepted();
    }
};

// The caller of makeMimeData owns the result. Drag events keep only a plain pointer to it, so the
// returned object must outlive every event made with it.
[[nodiscard]] std::unique_ptr<QMimeData> uriList(const QList<FileURL> &urls)
{
    return std::unique_ptr<QMimeData>(PanelDragPasteboard::makeMimeData(urls));
}

constexpr Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;

TEST(PanelDrag, DragsOverTheTableProposeHighlightAndDropThroughTheBridge)
{
    DragFixture t;
    const QList<FileURL> x = {t.tree.url("elsewhere/x.txt")};
    const auto data = uriList(x);

    // The enter comes first, as in a real drag. It already proposes an action and highlights the
    // folder row under the pointer.
    QDragEnterEvent enter(t.rowPoint("Docs"), copyOrMove, data.get(), Qt::LeftButton, {});
    EXPECT_TRUE(t.send(enter));
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    ASSERT_EQ(t.record.highlights.size(), 1);
    EXPECT_EQ(t.record.highlights.last(), PanelDropHighlight::row(u"Docs"_s));

    struct Case
    {
        const char *name;
        const char *row; // none: below the rows
        // What the source offers limits the proposal: a source that only copies gives a copy
        // without Alt, and one that only moves gives a move in spite of Alt.
        Qt::DropActions possible;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction action;
        PanelDropHighlight highlight;
    };
    const Case cases[] = {
        {"a file row drops into the panel",
         "notes.txt",
         copyOrMove,
         {},
         Qt::MoveAction,
         PanelDropHighlight::panel()},
        {"Alt copies", "notes.txt", copyOrMove, Qt::AltModifier, Qt::CopyAction,
         PanelDropHighlight::panel()},
        {"Ctrl copies", "Docs", copyOrMove, Qt::ControlModifier, Qt::CopyAction,
         PanelDropHighlight::row(u"Docs"_s)},
        {"below the rows", nullptr, copyOrMove, {}, Qt::MoveAction, PanelDropHighlight::panel()},
        {"a source that only copies",
         "Docs",
         Qt::CopyAction,
         {},
         Qt::CopyAction,
         PanelDropHighlight::row(u"Docs"_s)},
        {"Alt where only moves are offered", "Docs", Qt::MoveAction, Qt::AltModifier,
         Qt::MoveAction, PanelDropHighlight::row(u"Docs"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDragMoveEvent move(c.row ? t.rowPoint(c.row) : t.belowRows(), c.possible, data.get(),
                            Qt::LeftButton, c.modifiers);
        EXPECT_TRUE(t.send(move));
        EXPECT_EQ(move.dropAction(), c.action);
        // The last entry is compared and not the number of entries, because neighbouring cases on
        // the same target add none.
        EXPECT_EQ(t.record.highlights.last(), c.highlight);
    }
    // A highlight is reported only when it changes.
    const qsizetype reported = t.record.highlights.size();
    // The last case left Docs highlighted, so another move over Docs must add nothing to the list.
    QDragMoveEvent again(t.rowPoint("Docs"), copyOrMove, data.get(), Qt::LeftButton, {});
    t.send(again);
    EXPECT_EQ(t.record.highlights.size(), reported);

    QDragLeaveEvent leave;
    t.send(leave);
    EXPECT_EQ(t.record.highlights.last(), std::nullopt);
    EXPECT_EQ(t.record.resets, 1);

    // Two drops from outside this window, one after the other: both are performed, and the
    // relay of the window's own drags is left alone.
    for (const char *row : {"Docs", "notes.txt"}) {
        SCOPED_TRACE(row);
        // Each drop gets its own enter, as the leave or drop before it ended the earlier drag.
        QDragEnterEvent entered(t.rowPoint(row), copyOrMove, data.get(), Qt::LeftButton, {});
        t.send(entered);
        QDropEvent drop(t.rowPoint(row), copyOrMove, data.get(), Qt::LeftButton, {});
        EXPECT_TRUE(t.send(drop));
        EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
        EXPECT_EQ(t.record.highlights.last(), std::nullopt);
    }
    ASSERT_EQ(t.record.drops.size(), 2);
    // A drop on a folder row goes into that folder; one on a file row goes into the folder the
    // panel shows.
    EXPECT_EQ(t.record.drops[0].destination, t.tree.url("work/Docs"));
    EXPECT_EQ(t.record.drops[1].destination, t.tree.url("work"));
    EXPECT_EQ(t.record.drops[1].kind, PanelDragKind::move);
    EXPECT_EQ(t.record.drops[1].urls, x);
    EXPECT_FALSE(t.relay->acceptedInsideApp);
    // One reset from the leave and one from each of the two drops.
    EXPECT_EQ(t.record.resets, 3);
}

TEST(PanelDrag, DraggingNearTheTopOrBottomEdgeScrollsTheTable)
{
    QList<DirectoryItem> items = entries({"Docs/", "b.txt", "notes.txt"});
    // Adds file00.bin to file59.bin, enough rows to overflow the 300 pixel high table.
    for (int index = 0; index < 60; ++index)
        items.append(entry(qPrintable(u"file%1.bin"_s.arg(index, 2, 10, QChar(u'0')))));
    DragFixture t(items);
    QScrollBar *bar = t.table->verticalScrollBar();
    // Without a scroll range the checks below would mean nothing, so the test stops here.
    ASSERT_GT(bar->maximum(), 0);
    const auto data = uriList({t.tree.url("elsewhere/x.txt")});
    const int bottom = t.table->viewport()->height() - 2;
    QDragEnterEvent enter(QPoint(60, bottom), copyOrMove, data.get(), Qt::LeftButton, {});
    t.send(enter);
    // The pointer rests two pixels above the lower edge, and repeated move events drive the
    // scrolling.
    for (int step = 0; step < 3; ++step) {
        QDragMoveEvent move(QPoint(60, bottom), copyOrMove, data.get(), Qt::LeftButton, {});
        t.send(move);
    }
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    // Away from both edges a move must leave the position alone. The earlier value is kept to
    // compare with.
    QDragMoveEvent middle(QPoint(60, bottom / 2), copyOrMove, data.get(), Qt::LeftButton, {});
    t.send(middle);
    EXPECT_EQ(bar->value(), scrolled);
    QDragMoveEvent top(QPoint(60, 2), copyOrMove, data.get(), Qt::LeftButton, {});
    t.send(top);
    EXPECT_LT(bar->value(), scrolled);
}

TEST(PanelDrag, APathListAsTextDropsAsACopy)
{
    DragFixture t;
    QMimeData data;
    // A bare path, not a file URL, with the line end a path list has.
    data.setData(u"text/plain"_s, t.tree.url("elsewhere/x.txt").encodedPath() + "\n");
    QDragEnterEvent enter(t.rowPoint("Docs"), copyOrMove, &data, Qt::LeftButton, {});
    EXPECT_TRUE(t.send(enter));
    // Both actions are offered and no modifier is held, which gives a move for a URI list. The
    // copy comes from the text form alone.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(t.rowPoint("Docs"), copyOrMove, &data, Qt::LeftButton, {});
    EXPECT_TRUE(t.send(drop));
    ASSERT_EQ(t.record.drops.size(), 1);
    EXPECT_EQ(t.record.drops[0].kind, PanelDragKind::copy);
}

TEST(PanelDrag, NothingIsTakenWhileNoFileActionCanStart)
{
    DragFixture t;
    t.record.canAccept = false;
    const auto data = uriList({t.tree.url("elsewhere/x.txt")});
    QDragEnterEvent enter(t.rowPoint("Docs"), copyOrMove, data.get(), Qt::LeftButton, {});
    EXPECT_FALSE(t.send(enter));
    // Sent although the enter was refused: the drop has to check for itself, as a file action may
    // start between the two.
    QDropEvent drop(t.rowPoint("Docs"), copyOrMove, data.get(), Qt::LeftButton, {});
    EXPECT_FALSE(t.send(drop));
    EXPECT_TRUE(t.record.drops.isEmpty());

    // Web addresses alone are no files.
    t.record.canAccept = true;
    // Accepting is switched on again, so the refusal that follows can only be due to the data.
    QMimeData web;
    web.setData(u"text/uri-list"_s, "https://example.org/\n");
    QDragEnterEvent webEnter(t.rowPoint("Docs"), copyOrMove, &web, Qt::LeftButton, {});
    EXPECT_FALSE(t.send(webEnter));

    // Items onto the folder that holds them: no drop there.
    const auto own = uriList({t.tree.url("work/b.txt")});
    QDragEnterEvent ownEnter(t.rowPoint("notes.txt"), copyOrMove, own.get(), Qt::LeftButton, {});
    // The enter is accepted even with nothing to do here, because Qt sends no moves to a widget
    // that refused it, and the pointer may yet reach a row that can take the files. The ignore
    // action says that this spot does not, and the move and drop are refused.
    EXPECT_TRUE(t.send(ownEnter));
    EXPECT_EQ(ownEnter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent ownMove(t.rowPoint("notes.txt"), copyOrMove, own.get(), Qt::LeftButton, {});
    EXPECT_FALSE(t.send(ownMove));
    QDropEvent ownDrop(t.rowPoint("notes.txt"), copyOrMove, own.get(), Qt::LeftButton, {});
    EXPECT_FALSE(t.send(ownDrop));
    EXPECT_TRUE(t.record.drops.isEmpty());
}

TEST(PanelDrag, APressArmsADragOnItemRowsOnlyAndItBeginsAtFourPixels)
{
    DragFixture t;
    // Three pixels stay below the threshold even on a row that can be dragged.
    t.pressAndMove(t.rowPoint("notes.txt"), 3);
    EXPECT_EQ(t.drags, 0);
    // Eight pixels are well past the threshold, so it is the place of the press that prevents
    // these two drags.
    t.pressAndMove(t.rowPoint(".."), 8);
    t.pressAndMove(t.belowRows(), 8);
    EXPECT_EQ(t.drags, 0);
    // While no file action can start, the panel's own items cannot be dragged out either.
    t.record.canAccept = false;
    t.pressAndMove(t.rowPoint("notes.txt"), 8);
    EXPECT_EQ(t.drags, 0);
    t.record.canAccept = true;

    t.pressAndMove(t.rowPoint("notes.txt"), 4);
    ASSERT_EQ(t.drags, 1);
    // The CR is what splitting at the line feed leaves of the CR LF.
    EXPECT_EQ(t.draggedURIList.first(), t.tree.url("work/notes.txt").toQUrl().toEncoded() + "\r");
    EXPECT_EQ(t.draggedPixmap, QSize(32, 32));
    EXPECT_EQ(t.draggedHotSpot, QPoint(16, 16));

    // A double click arms nothing: its second press is no press.
    QWindow *handle = t.window.windowHandle();
    const QPoint point = t.inWindow(t.rowPoint("b.txt"));
    QTest::mouseDClick(handle, Qt::LeftButton, {}, point);
    // Far enough to start a drag from an armed press, so the count staying at 1 shows that none
    // was armed.
    QTest::mouseMove(handle, point + QPoint(8, 0));
    EXPECT_EQ(t.drags, 1);
}

TEST(PanelDrag, AFinishedDragOnlyRefreshesAfterAMoveElsewhere)
{
    struct Case
    {
        const char *name;
        bool dropsInsideWindow;
        Qt::DropAction answer;
        int movedOutside;
    };
    const Case cases[] = {
        {"taken by a panel of this window", true, Qt::MoveAction, 0},
        {"moved by another program", false, Qt::MoveAction, 1},
        {"copied by another program", false, Qt::CopyAction, 0},
        {"dropped nowhere", false, Qt::IgnoreAction, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since counters, relay and selection would carry over.
        DragFixture t;
        t.f.panel->setSelectedIDs({u"b.txt"_s, u"notes.txt"_s});
        t.dropsInsideWindow = c.dropsInsideWindow;
        t.answer = c.answer;
        t.pressAndMove(t.rowPoint("notes.txt"), 6);
        ASSERT_EQ(t.drags, 1);
        // The marked rows go along, the pressed one first, in a pile of two icons.
        EXPECT_EQ(t.draggedURIList.size(), 3);
        // Two icons, the second shifted by six: 32 + 6 = 38.
        EXPECT_EQ(t.draggedPixmap, QSize(38, 38));
        EXPECT_EQ(t.record.movedOutside, c.movedOutside);
        EXPECT_EQ(t.record.trashed, 0);
        // The relay must be empty again after every outcome. A leftover flag would make the next
        // drag look accepted inside the app, and a leftover source would make a foreign one look
        // like the window's own.
        EXPECT_TRUE(t.relay->urls.isEmpty());
        EXPECT_FALSE(t.relay->acceptedInsideApp);
        EXPECT_EQ(t.relay->dragSource, nullptr);
        // The source never deletes.
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(t.tree.root() + "/work/notes.txt")));
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(t.tree.root() + "/work/b.txt")));
    }
}

TEST(PanelDrag, ContentWithoutATableTakesDropsIntoThePanelsFolder)
{
    DragFixture t;
    // Declared after the fixture, so it is destroyed first and removes itself from the window
    // before the window deletes its children.
    QWidget pane(&t.window);
    auto *viewer = new QWidget(&pane);
    // Qt gives a drag to the innermost widget that accepts drops, so a viewer that accepts them
    // would keep the drag from the pane. Installing the drop target has to turn this off.
    viewer->setAcceptDrops(true);
    PanelDragActions actions{
        .relay = t.relay,
        .canAcceptFileDrop = [] { return true; },
        .itemsDropped =
            [&](PanelDragKind kind, QList<FileURL> urls, FileURL destination) {
                t.record.drops.append({kind, std::move(urls), std::move(destination)});
            },
        .itemsDraggedToTrash = {},
        .itemsMovedOutside = {},
    };
    // There are no rows here, so every drop goes to the folder of the panel.
    installPanelDropTarget(&pane, PanelDragBridge::forPanel(actions, t.f.panel.get(), {}));
    EXPECT_TRUE(pane.acceptDrops());
    EXPECT_FALSE(viewer->acceptDrops());
    // A viewer shown later has its drops turned off as well.
    auto *later = new QWidget(viewer);
    // Switched on after the installation and two levels below the pane, so the drop target must
    // watch for new widgets deeper than its direct children.
    later->setAcceptDrops(true);
    pane.show();
    later->show();
    EXPECT_FALSE(later->acceptDrops());

    const auto data = uriList({t.tree.url("elsewhere/x.txt")});
    // Alt turns the proposed move into a copy here too, without a table.
    QDragEnterEvent enter(QPoint(5, 5), copyOrMove, data.get(), Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(&pane, &enter);
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPoint(5, 5), copyOrMove, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&pane, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(t.record.drops.size(), 1);
    EXPECT_EQ(t.record.drops[0].destination, t.tree.url("work"));
}

} // namespace
} // namespace Bifold
