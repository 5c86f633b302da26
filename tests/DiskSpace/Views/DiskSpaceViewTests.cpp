/*
 * Drives the disk space report through its window, as a user would, and compares what the view
 * shows with the state of its model. In most tests a ScriptedScan takes the place of the file
 * system: showing a Report starts a run, send() queues events on the latest run, and deliver()
 * lets the event loop apply them before anything is checked. Opening a folder or going back starts
 * another run, so events for the new folder can be sent only after that step. One test near the
 * end scans a real folder instead, to cover one that vanishes.
 */
#include "DiskSpace/Views/DiskSpaceView.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "DiskSpace/Views/DiskSpaceTableModel.h"
#include "TestSupport/TestTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Continuation = AsyncStream<DiskSpaceEvent>::Continuation;

// The scripted scan ignores the folder it is asked for, so this path need not exist; it only has
// to be the prefix of the item ids.
const QString root = u"/reports/root"_s;

// A scan driven by the test: each run the report starts hands its producer's end here.
struct ScriptedScan
{
    // Shared between this object and the scan function it hands out, so runs started by the model
    // appear here. The last element is the current run, and the size tells how many have been
    // started.
    std::shared_ptr<std::vector<Continuation>> runs = std::make_shared<std::vector<Continuation>>();
    // A frozen clock makes the report take everything delivered in one turn; the real one lets
    // it return to the event loop between slices.
    bool frozenClock = true;

    [[nodiscard]] DiskSpaceModel::Scan scan() const
    {
        // Both values are copied when scan() is called, so frozenClock has to be set before that;
        // a later change does not reach a function already handed out.
        return [runs = runs, frozen = frozenClock](const FileURL &,
                                                   std::shared_ptr<DiskSpaceCancellation>) {
            auto [stream, continuation] = frozen ? AsyncStream<DiskSpaceEvent>::make([] {
                return AsyncStream<DiskSpaceEvent>::TimePoint();
            })
                                                 : AsyncStream<DiskSpaceEvent>::make();
            runs->push_back(continuation);
            // The explicit move is needed: a name from a structured binding is not moved from by a
            // plain return.
            return std::move(stream);
        };
    }
    // Events go to the most recent run, so at least one must have started; the vector's back() is
    // not defined while it is empty. With finish set, the stream is closed after the last event.
    void send(const std::vector<DiskSpaceEvent> &events, bool finish = false) const
    {
        for (const DiskSpaceEvent &event : events)
            runs->back().send(event);
        if (finish)
            runs->back().finish();
    }
};

// The id is the folder, a slash and the name, such as "/reports/root/a", the form in which the
// tests also name the cursor. Items inside a subfolder must pass that folder, or their ids would
// belong to the root. The unread count travels beside the item, not in it.
DiskSpaceEvent item(const QString &name, int64_t size, bool isDirectory = false, int unread = 0,
                    const QString &folder = root)
{
    return DiskSpaceEvent::makeItem(
        DiskSpaceItem{folder + u'/' + name, name, isDirectory, false, size, 0}, unread);
}

// Resumes the report's waiting run, which applies everything sent so far, then lets the view
// set its texts as it does once per turn of the event loop.
void deliver()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A report in a 600 x 800 window, shown, so that its first run has started.
struct Report
{
    explicit Report(DiskSpaceModel::Scan scan, FileURL directory = FileURL::fromPath(root))
        : model(std::make_shared<DiskSpaceModel>(std::move(directory), std::move(scan)))
        , view(std::make_unique<DiskSpaceView>(model, [this] { ++closes; }))
    {
        view->resize(600, 800);
        view->show();
        view->activateWindow();
        // Key events are sent to the window and reach whichever widget has the focus, so the
        // window has to be active first. EXPECT is used because the fatal ASSERT macros cannot
        // return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        table = view->findChild<QTableView *>();
        unavailable = view->findChild<ContentUnavailableView *>();
        bar = view->findChild<QProgressBar *>();
        // The conditional picks which pointer is assigned: the button reading "Stop" goes to stop
        // and any other to close. A further button in the view would therefore overwrite close.
        for (QPushButton *button : view->findChildren<QPushButton *>())
            (button->text() == u"Stop" ? stop : close) = button;
    }

    // The view stops its run; the run then ends from the event loop and lets go of the report.
    ~Report()
    {
        view.reset();
        QCoreApplication::sendPostedEvents();
    }
    // The view's close callback holds the address of this object, so a copy would have its closes
    // counted in the original.
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // The name must belong to an existing label; the result of findChild is used without a check.
    [[nodiscard]] QString label(const char *name) const
    {
        return view->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    [[nodiscard]] QStringList details() const
    {
        QStringList lines;
        for (const char *name : {"detail0", "detail1", "detail2"}) {
            auto *line = view->findChild<QLabel *>(QString::fromLatin1(name));
            // Hidden lines are skipped, so the length of the list is part of what a test compares:
            // a stopped report has one line, a running one two. isVisibleTo asks about the state
            // within the view and does not depend on the window being on screen.
            if (line->isVisibleTo(view.get()))
                lines.append(line->text());
        }
        return lines;
    }
    [[nodiscard]] bool showsProgress() const
    {
        return view->findChild<QWidget *>(u"progressHeader"_s)->isVisibleTo(view.get());
    }
    [[nodiscard]] bool showsList() const { return table->isVisibleTo(view.get()); }
    // Reads the ids through the table's model, row by row, as the table would. Compared with
    // modelIDs(), it shows whether inserted and removed rows were passed on in the right places.
    [[nodiscard]] QStringList tableIDs() const
    {
        QStringList ids;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            ids.append(table->model()->index(row, 0).data(DiskSpaceTableModel::IDRole).toString());
        return ids;
    }
    [[nodiscard]] QStringList modelIDs() const
    {
        QStringList ids;
        for (const DiskSpaceEntry &row : model->rows())
            ids.append(row.id);
        return ids;
    }
    [[nodiscard]] int currentRow() const { return table->currentIndex().row(); }
    // The middle of a row's name cell, in the viewport.
    [[nodiscard]] QPoint rowPoint(int row) const
    {
        return table->visualRect(table->model()->index(row, 0)).center();
    }
    [[nodiscard]] QWindow *window() const { return view->windowHandle(); }
    // rowPoint() gives viewport coordinates, but simulated clicks go to the window; this adds the
    // viewport's offset within the view, including the table header.
    [[nodiscard]] QPoint inWindow(QPoint viewportPoint) const
    {
        return table->viewport()->mapTo(view.get(), viewportPoint);
    }

    // Members are set up in this order, and the view is constructed from the model, so the model
    // has to stay above it.
    std::shared_ptr<DiskSpaceModel> model;
    int closes = 0;
    std::unique_ptr<DiskSpaceView> view;
    QTableView *table = nullptr;
    ContentUnavailableView *unavailable = nullptr;
    QProgressBar *bar = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *close = nullptr;
};

TEST(DiskSpaceView, ShowsTheReportStateByState)
{
    // The script is sent first, and the Stop button is then pressed if "stop" is set. barValue and
    // label are compared only while progress shows, so the finished and stopped cases leave them
    // at zero and empty.
    struct Case
    {
        const char *name;
        std::vector<DiskSpaceEvent> events;
        bool finish;
        bool stop;
        // Expected.
        bool progress;
        bool busy;
        int barValue;
        QString label;
        QString total;
        QStringList details;
    };
    // Sizes are shown in steps of 1000: the items of 1000, 2000 and 3000 bytes add up to "6 KB".
    // Unreadable folders are summed over the items, so 2 and 3 give the "5 folders" of the later
    // case. The name with tags must appear as typed and not turn bold.
    const Case cases[] = {
        {"before the children are counted",
         {},
         false,
         false,
         true,
         true,
         0,
         u"Calculating…"_s,
         u"Zero KB"_s,
         {u"0 folders, 0 files"_s, u"Calculating…"_s}},
        {"3 of 12 with a child being measured",
         {DiskSpaceEvent::makeChildCount(12), item(u"a"_s, 1000), item(u"b"_s, 2000, true),
          item(u"c"_s, 3000), DiskSpaceEvent::makeCurrent(u"<b>big</b>"_s)},
         false,
         false,
         true,
         false,
         3,
         u"Calculating <b>big</b>… 3 of 12"_s,
         u"6 KB"_s,
         {u"1 folders, 2 files"_s, u"Calculating…"_s}},
        {"3 of 12 between children",
         {DiskSpaceEvent::makeChildCount(12), item(u"a"_s, 1000), item(u"b"_s, 2000),
          item(u"c"_s, 3000)},
         false,
         false,
         true,
         false,
         3,
         u"Calculating… 3 of 12"_s,
         u"6 KB"_s,
         {u"0 folders, 3 files"_s, u"Calculating…"_s}},
        {"finished, one unreadable folder",
         {DiskSpaceEvent::makeChildCount(2), item(u"a"_s, 1000, true, 1), item(u"b"_s, 0)},
         true,
         false,
         false,
         false,
         0,
         {},
         u"1 KB"_s,
         {u"1 folders, 1 files"_s, u"1 folder could not be read."_s}},
        {"finished, five unreadable folders, nothing allocated",
         {DiskSpaceEvent::makeChildCount(2), item(u"a"_s, 0, true, 2), item(u"b"_s, 0, true, 3)},
         true,
         false,
         false,
         false,
         0,
         {},
         u"Zero KB"_s,
         {u"2 folders, 0 files"_s, u"5 folders could not be read."_s}},
        {"stopped after one of three",
         {DiskSpaceEvent::makeChildCount(3), item(u"a"_s, 5000)},
         false,
         true,
         false,
         false,
         0,
         {},
         u"5 KB"_s,
         {u"0 folders, 1 files"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScan scripted;
        Report report(scripted.scan());
        // Showing the report has started exactly one run. Without it the send below would have no
        // run to go to.
        ASSERT_EQ(scripted.runs->size(), 1U);
        scripted.send(c.events, c.finish);
        deliver();
        if (c.stop) {
            QTest::mouseClick(report.stop, Qt::LeftButton);
            // The scan ends its stream once it sees the flag.
            scripted.runs->back().finish();
            deliver();
        }
        EXPECT_EQ(report.showsProgress(), c.progress);
        EXPECT_EQ(report.stop->isVisibleTo(report.view.get()), c.progress);
        if (c.progress) {
            // A Qt progress bar whose maximum is 0 shows the busy animation; that is the state
            // before the number of children is known. Afterwards the maximum is the 12 children of
            // both cases that get here.
            EXPECT_EQ(report.bar->maximum() == 0, c.busy);
            if (!c.busy) {
                EXPECT_EQ(report.bar->value(), c.barValue);
                EXPECT_EQ(report.bar->maximum(), 12);
            }
            EXPECT_EQ(report.label("progressLabel"), c.label);
        }
        EXPECT_EQ(report.label("total"), c.total);
        EXPECT_EQ(report.details(), c.details);
        EXPECT_TRUE(report.showsList());
        // Stop ends the scan but must not close the report.
        EXPECT_EQ(report.closes, 0);
    }
}

TEST(DiskSpaceView, ErrorAndEmptyFolderReplaceTheList)
{
    ScriptedScan scripted;
    Report report(scripted.scan());
    scripted.send({DiskSpaceEvent::makeFailed(u"<i>Permission denied</i>"_s)}, true);
    deliver();
    EXPECT_FALSE(report.showsList());
    // The tags are compared literally, so the reason has to reach the view unchanged.
    EXPECT_EQ(report.unavailable->title(), u"<i>Permission denied</i>");
    EXPECT_EQ(report.unavailable->description(), u"The folder could not be read.");
    EXPECT_EQ(report.unavailable->symbol(), u"folder.badge.questionmark");
    EXPECT_EQ(report.table->model()->rowCount(), 0);
    // The focus stays in the report, and Space there presses nothing.
    EXPECT_TRUE(report.view->hasFocus());
    QTest::keyClick(report.window(), Qt::Key_Space);
    EXPECT_EQ(report.closes, 0);

    // An empty subfolder: no list, so no parent row either.
    ScriptedScan other;
    Report parent(other.scan());
    other.send({DiskSpaceEvent::makeChildCount(1), item(u"sub"_s, 4096, true)}, true);
    deliver();
    ASSERT_TRUE(parent.showsList());
    // The cursor is already on "sub", the first item to arrive, so Return opens it and starts the
    // second run, which the next send then fills with nothing.
    QTest::keyClick(parent.window(), Qt::Key_Return);
    ASSERT_EQ(other.runs->size(), 2U);
    other.send({DiskSpaceEvent::makeChildCount(0)}, true);
    deliver();
    EXPECT_FALSE(parent.showsList());
    EXPECT_EQ(parent.unavailable->title(), u"Folder is empty");
    EXPECT_EQ(parent.unavailable->description(), QString());
    EXPECT_TRUE(parent.view->hasFocus());
    // Going back shows the list again with its focus.
    EXPECT_TRUE(parent.model->backspaceKeyPressed());
    other.send({DiskSpaceEvent::makeChildCount(1), item(u"sub"_s, 4096, true)}, true);
    deliver();
    EXPECT_TRUE(parent.showsList());
    EXPECT_TRUE(parent.table->hasFocus());
}

TEST(DiskSpaceView, TableFollowsTheItemsWithoutResetsWithinARun)
{
    ScriptedScan scripted;
    Report report(scripted.scan());
    // The tester checks each change the table model announces against its rows, and with Fatal the
    // first inconsistency stops the test program.
    QAbstractItemModelTester tester(report.table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Attached after the report was built, so a reset from setting up the first run is not
    // counted.
    QSignalSpy resets(report.table->model(), &QAbstractItemModel::modelReset);

    // The tester walks the whole table after each change; the 10,000 items of the yield test
    // below are checked against the report without it.
    constexpr int count = 1'000;
    std::vector<DiskSpaceEvent> events{DiskSpaceEvent::makeChildCount(count + 1)};
    // 1009 is prime and does not divide 7919, so the 1000 remainders all differ: the files have
    // distinct sizes in a scrambled order, 0, then 438272, then 359936 bytes. Items thus arrive
    // out of size order and are inserted in varying places of the table.
    for (int i = 0; i < count; ++i)
        events.push_back(item(u"f%1"_s.arg(i), int64_t(i) * 7919 % 1009 * 512));
    events.push_back(item(u"sub"_s, 1, true));
    scripted.send(events, true);
    deliver();
    ASSERT_FALSE(report.model->isCalculating());
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(report.tableIDs(), report.modelIDs());
    ASSERT_TRUE(report.model->cursorID());
    EXPECT_EQ(report.tableIDs().at(report.currentRow()), *report.model->cursorID());

    // Marked rows deleted elsewhere go as runs of removed rows; the cursor row goes with them
    // and the table's current row follows the cursor to the next one.
    const QString cursor = *report.model->cursorID();
    report.model->setCursorID(report.modelIDs().at(10));
    QList<FileURL> trashed;
    // Three groups of neighbours: 3 to 5, 10 and 11, and 500 alone. The cursor's row 10 lies in
    // the second group, so the next survivor is the old row 12, which moves up to row 7 once the
    // five marked rows above it are gone.
    for (const int row : {3, 4, 5, 10, 11, 500})
        trashed.append(FileURL::fromPath(report.modelIDs().at(row)));
    const QString next = report.modelIDs().at(12);
    // Observers hear of the new cursor once the whole removal is done, totals included.
    std::vector<int> filesAtCursorChange;
    // Records the file count at the moment of the signal. It is disconnected right after the
    // removal, because the cursor moves again later in this test and would add entries.
    const QMetaObject::Connection watch =
        QObject::connect(report.model.get(), &DiskSpaceModel::cursorIDChanged, report.view.get(),
                         [&] { filesAtCursorChange.push_back(report.model->summary().fileCount); });
    report.model->removeTrashed(trashed);
    QObject::disconnect(watch);
    // One entry, 994: the cursor changed once, and the total had already lost the six files when
    // observers heard of it.
    EXPECT_EQ(filesAtCursorChange, std::vector<int>{count - 6});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(report.tableIDs(), report.modelIDs());
    EXPECT_EQ(report.model->cursorID(), next);
    EXPECT_EQ(report.tableIDs().at(report.currentRow()), next);
    // The 1000 files and the folder "sub", less the six removed.
    EXPECT_EQ(report.model->items().size(), count + 1 - 6);
    EXPECT_NE(cursor, QString());

    // Into "sub" and back: one reset for each new folder, then rows again one by one.
    report.model->setCursorID(root + u"/sub"_s);
    QTest::keyClick(report.window(), Qt::Key_Return);
    // Checked before any event for "sub" is sent: the reset belongs to opening the folder, not to
    // the arrival of its items.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(scripted.runs->size(), 2U);
    scripted.send({DiskSpaceEvent::makeChildCount(2), item(u"x"_s, 10, false, 0, root + u"/sub"_s),
                   item(u"y"_s, 20, false, 0, root + u"/sub"_s)},
                  true);
    deliver();
    EXPECT_EQ(resets.count(), 1);
    // The larger item comes first, below the "..", so y with 20 bytes stands above x with 10
    // although x arrived earlier.
    EXPECT_EQ(report.tableIDs(), QStringList({u".."_s, root + u"/sub/y"_s, root + u"/sub/x"_s}));
    // The first item to arrive took the cursor.
    EXPECT_EQ(report.currentRow(), 2);
    // When y was inserted above it, x moved from row 1 to row 2. The cursor follows the item and
    // not the row number.
    EXPECT_EQ(report.model->cursorID(), root + u"/sub/x"_s);

    EXPECT_TRUE(report.model->backspaceKeyPressed());
    EXPECT_EQ(resets.count(), 2);
    scripted.send(
        {DiskSpaceEvent::makeChildCount(2), item(u"big"_s, 1'000'000), item(u"sub"_s, 1, true)},
        true);
    deliver();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(report.tableIDs(), report.modelIDs());
    // The cursor comes back to the folder that was opened.
    EXPECT_EQ(report.tableIDs().at(report.currentRow()), root + u"/sub"_s);
}

TEST(DiskSpaceView, ReturnsToTheEventLoopWhileABufferedScanIsApplied)
{
    ScriptedScan scripted;
    // Has to be set before scripted.scan() is called in the next line, since that call copies the
    // value.
    scripted.frozenClock = false;
    Report report(scripted.scan());
    constexpr int count = 10'000;
    // The report is already calculating when the spy is attached, so the first signal it catches
    // is the end of the run.
    QSignalSpy finished(report.model.get(), &DiskSpaceModel::isCalculatingChanged);
    // Stays empty until the timer fires, which tells a timer that never ran apart from one that
    // ran before any item was applied.
    std::optional<qsizetype> appliedAtTimer;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [&] { appliedAtTimer = report.model->items().size(); });
    std::vector<DiskSpaceEvent> events{DiskSpaceEvent::makeChildCount(count)};
    for (int i = 0; i < count; ++i)
        events.push_back(item(u"f%1"_s.arg(i), int64_t(i % 97) * 4096));
    // A timer of zero fires as soon as the event loop gets control. It is started before the
    // events are sent and records how many items had been applied by then, which must be fewer
    // than the full 10,000.
    timer.start(0);
    scripted.send(events, true);
    ASSERT_TRUE(finished.wait(60'000));
    ASSERT_TRUE(appliedAtTimer);
    EXPECT_LT(*appliedAtTimer, count);
    EXPECT_EQ(report.model->items().size(), count);
    EXPECT_EQ(report.tableIDs(), report.modelIDs());
}

// Mouse events as a pointer makes them, with the times the test chooses: a sequence of
// presses within the double-click interval is one multi-click.
void sendMouse(QWidget *viewport, QEvent::Type type, QPoint position, quint64 timestamp,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A mouse event carries the buttons still held after it: none for a release, the left one for
    // a press or a double click.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, viewport->mapToGlobal(position), Qt::LeftButton, buttons,
                      modifiers);
    event.setTimestamp(timestamp);
    // sendEvent hands the event straight to the viewport and returns after it was handled, so the
    // test can check the outcome on the next line.
    QApplication::sendEvent(viewport, &event);
}

// A report of "root" listing the file "c", the folder "sub" (holding "deeper") and the folder
// "b", in this order.
struct PointerReport : Report
{
    // The script is kept by reference, so it must outlive this report; the tests declare it first.
    explicit PointerReport(const ScriptedScan &scripted)
        : Report(scripted.scan())
        , scan(scripted)
    {
        // Listing comes first because rowPoint() needs rows to point at. Both counters are
        // connected afterwards and count only what the test itself does.
        listRoot();
        QObject::connect(table, &QAbstractItemView::doubleClicked, table,
                         [this] { ++doubleClicks; });
        QObject::connect(table, &QAbstractItemView::clicked, table, [this] { ++clicks; });
    }

    void listRoot() const
    {
        // Sorted by size, c with 5000 bytes is row 0, sub with 3000 is row 1 and b with 2000 is
        // row 2. "sub" is sent first, so it takes the cursor when it arrives.
        scan.send({DiskSpaceEvent::makeChildCount(3), item(u"sub"_s, 3000, true),
                   item(u"b"_s, 2000, true), item(u"c"_s, 5000)},
                  true);
        deliver();
    }

    // Lists the folder "sub" after a double click opened it: "..", then "deeper".
    void listSub() const
    {
        scan.send(
            {DiskSpaceEvent::makeChildCount(1), item(u"deeper"_s, 10, true, 0, root + u"/sub"_s)},
            true);
        deliver();
    }

    const ScriptedScan &scan;
    int doubleClicks = 0;
    int clicks = 0;
};

TEST(DiskSpaceView, ClicksMoveTheCursorAndDoubleClicksOpen)
{
    ScriptedScan scripted;
    PointerReport report(scripted);
    QWidget *viewport = report.table->viewport();

    // Row 2 is "b", while the cursor started on "sub", so the click has to move it.
    QTest::mouseClick(report.window(), Qt::LeftButton, {}, report.inWindow(report.rowPoint(2)));
    EXPECT_EQ(report.model->cursorID(), root + u"/b"_s);
    EXPECT_EQ(report.currentRow(), 2);

    // A double click on "sub": the cursor goes there and the folder opens; the table never
    // sees the second click, nor the release that ends it.
    QTest::mouseDClick(report.window(), Qt::LeftButton, {}, report.inWindow(report.rowPoint(1)));
    EXPECT_EQ(report.model->directoryPath(), root + u"/sub"_s);
    EXPECT_EQ(report.doubleClicks, 0);
    // The single click and the first click of the double click; a release reaching the table
    // would make it three.
    EXPECT_EQ(report.clicks, 2);
    report.listSub();
    EXPECT_EQ(report.tableIDs(), QStringList({u".."_s, root + u"/sub/deeper"_s}));

    // A third press of the same sequence acts again, on the row now under the pointer: in the
    // folder just opened, "deeper".
    ASSERT_TRUE(report.model->backspaceKeyPressed());
    report.listRoot();
    constexpr quint64 start = 1'000'000;
    // One point serves both folders. In the root, row 1 is "sub"; once that is open, row 1 is
    // "deeper", because ".." takes row 0.
    const QPoint point = report.rowPoint(1);
    sendMouse(viewport, QEvent::MouseButtonPress, point, start);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, start + 10);
    sendMouse(viewport, QEvent::MouseButtonDblClick, point, start + 100);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, start + 110);
    EXPECT_EQ(report.model->directoryPath(), root + u"/sub"_s);
    report.listSub();
    // It comes 100 ms after the double click and is sent as a plain press, so the view must
    // recognise from the timestamps that it continues the sequence, and open "deeper".
    sendMouse(viewport, QEvent::MouseButtonPress, point, start + 200);
    EXPECT_EQ(report.model->directoryPath(), root + u"/sub/deeper"_s);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, start + 210);
    EXPECT_EQ(report.doubleClicks, 0);
    // The same press later on starts a new sequence: a click only.
    sendMouse(viewport, QEvent::MouseButtonPress, point, start + 2000);
    EXPECT_EQ(report.model->directoryPath(), root + u"/sub/deeper"_s);
}

TEST(DiskSpaceView, ClicksWithModifiersOrOffTheRowsDoNothing)
{
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        bool belowTheRows;
    };
    const Case cases[] = {
        {"Ctrl", Qt::ControlModifier, false},
        {"Shift", Qt::ShiftModifier, false},
        {"Alt", Qt::AltModifier, false},
        {"Meta", Qt::MetaModifier, false},
        {"below the last row", Qt::NoModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScan scripted;
        PointerReport report(scripted);
        // The cursor is put on "c" so that a click on another row would be noticeable, and the spy
        // is attached afterwards so that this move is not counted.
        report.model->setCursorID(root + u"/c"_s);
        QSignalSpy cursorChanges(report.model.get(), &DiskSpaceModel::cursorIDChanged);
        // The three rows fill only the top of a viewport several hundred pixels high, so a point 4
        // pixels above its lower edge lies on none of them. The other cases aim at "sub", a folder
        // that an accepted double click would open.
        const QPoint point =
            c.belowTheRows ? QPoint(report.rowPoint(2).x(), report.table->viewport()->height() - 4)
                           : report.rowPoint(1);
        QTest::mouseDClick(report.window(), Qt::LeftButton, c.modifiers, report.inWindow(point));
        EXPECT_EQ(report.model->directoryPath(), root);
        // The cursor is compared only for the click below the rows; with a modifier, the
        // requirement checked is that no folder opens.
        if (c.belowTheRows)
            EXPECT_EQ(cursorChanges.count(), 0);
    }

    // The header is not the viewport: a double click on it opens nothing.
    ScriptedScan scripted;
    PointerReport report(scripted);
    // With the cursor on a folder, a header click wrongly treated as "open the cursor's row" would
    // change the directory and be caught.
    report.model->setCursorID(root + u"/sub"_s);
    QHeaderView *header = report.table->horizontalHeader();
    QTest::mouseDClick(report.window(), Qt::LeftButton, {},
                       header->mapTo(report.view.get(), header->rect().center()));
    EXPECT_EQ(report.model->directoryPath(), root);
    EXPECT_EQ(report.model->cursorID(), root + u"/sub"_s);
}

TEST(DiskSpaceView, ReturnOpensFoldersOnlyAndArrowsMoveTheCursor)
{
    ScriptedScan scripted;
    Report report(scripted.scan());
    scripted.send({DiskSpaceEvent::makeChildCount(3), item(u"sub"_s, 3000, true),
                   DiskSpaceEvent::makeItem(
                       DiskSpaceItem{root + u"/link"_s, u"link"_s, false, true, 2000, 0}, 0),
                   item(u"file"_s, 1000)},
                  true);
    deliver();
    ASSERT_EQ(report.model->cursorID(), root + u"/sub"_s);
    QTest::keyClick(report.window(), Qt::Key_Down);
    EXPECT_EQ(report.model->cursorID(), root + u"/link"_s);
    QTest::keyClick(report.window(), Qt::Key_Return);
    QTest::keyClick(report.window(), Qt::Key_Down);
    EXPECT_EQ(report.model->cursorID(), root + u"/file"_s);
    // The Enter key of the keypad is a key of its own in Qt and is sent with its modifier. It is
    // handled like Return, and on a file that means doing nothing.
    QTest::keyClick(report.window(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(report.model->directoryPath(), root);
    // Still the first run: neither the link nor the file started a scan.
    EXPECT_EQ(scripted.runs->size(), 1U);
    // The link shows the link glyph, not the folder's.
    EXPECT_EQ(report.table->model()->index(1, 0).data(DiskSpaceTableModel::SymbolRole), u"link"_s);

    // Two steps up from "file" in row 2 lead to "sub" in row 0, so the same Return key now opens a
    // folder.
    QTest::keyClick(report.window(), Qt::Key_Up);
    QTest::keyClick(report.window(), Qt::Key_Up);
    QTest::keyClick(report.window(), Qt::Key_Return);
    EXPECT_EQ(report.model->directoryPath(), root + u"/sub"_s);
    scripted.send({DiskSpaceEvent::makeChildCount(1), item(u"x"_s, 1, false, 0, root + u"/sub"_s)},
                  true);
    deliver();
    // On "..", Return goes back.
    report.model->setCursorID(u".."_s);
    EXPECT_EQ(report.currentRow(), 0);
    EXPECT_EQ(report.table->model()->index(0, 0).data(DiskSpaceTableModel::SymbolRole),
              u"arrow.uturn.backward"_s);
    // The row leading back has no size to show, so its second cell is empty rather than zero.
    EXPECT_EQ(report.table->model()->index(0, 1).data(), QString());
    QTest::keyClick(report.window(), Qt::Key_Return);
    EXPECT_EQ(report.model->directoryPath(), root);
}

TEST(DiskSpaceView, SizeColumnKeepsItsWidthWhenNarrowed)
{
    ScriptedScan scripted;
    Report report(scripted.scan());
    scripted.send({DiskSpaceEvent::makeChildCount(1),
                   item(u"a name much longer than the narrowed panel"_s, 1000)},
                  true);
    deliver();
    const QHeaderView *header = report.table->horizontalHeader();
    EXPECT_EQ(header->sectionSize(1), DiskSpaceView::sizeColumnWidth);
    // In the wide window the name column takes the larger share, while the size column keeps its
    // fixed width.
    EXPECT_GT(header->sectionSize(0), header->sectionSize(1));
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal), u"Name"_s);
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal), u"Size"_s);
    // Much narrower than the name needs. The space has to come from the name column, as the size
    // column may not fall below its minimum.
    report.view->resize(120, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(header->sectionSize(1), DiskSpaceView::minimumSizeColumnWidth);
}

TEST(DiskSpaceView, VanishedSubfolderShowsTheSystemsReason)
{
    Testing::TestTree tree({"a.bin", "gone/inner.txt", "kept/"});
    tree.write("a.bin", QByteArray(qsizetype{64} * 1024, 'x'));
    tree.write("gone/inner.txt", QByteArray(qsizetype{32} * 1024, 'y'));
    // Built without a scan function, so the model reads the real tree.
    auto model = std::make_shared<DiskSpaceModel>(tree.url());
    int closes = 0;
    DiskSpaceView view(model, [&] { ++closes; });
    view.resize(600, 800);
    QSignalSpy calculating(model.get(), &DiskSpaceModel::isCalculatingChanged);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    // The signal is also sent when a run starts, so one signal does not prove that the run is
    // over; the loop looks at the state again after each. A run that hangs fails after 10 seconds
    // without a signal.
    while (model->isCalculating())
        ASSERT_TRUE(calculating.wait(10'000));
    ASSERT_EQ(model->items().size(), 3);

    // Nothing is watched: the rows stay after the folder goes.
    Testing::removeTree(tree.path("gone"));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->items().size(), 3);
    // The id of an item is its path, so the cursor can be set to the row of a folder that no
    // longer exists on disk.
    model->setCursorID(QString::fromUtf8(tree.path("gone")));
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    while (model->isCalculating())
        ASSERT_TRUE(calculating.wait(10'000));
    auto *unavailable = view.findChild<ContentUnavailableView *>();
    ASSERT_TRUE(unavailable->isVisibleTo(&view));
    EXPECT_EQ(unavailable->title(), u"No such file or directory");
    EXPECT_EQ(unavailable->description(), u"The folder could not be read.");
    EXPECT_TRUE(view.hasFocus());
    // The message has replaced the list, but Space must still not press Close.
    QTest::keyClick(view.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(closes, 0);

    // Back in the first folder, the list and its cursor on the vanished folder's place.
    EXPECT_TRUE(model->backspaceKeyPressed());
    while (model->isCalculating())
        ASSERT_TRUE(calculating.wait(10'000));
    EXPECT_FALSE(unavailable->isVisibleTo(&view));
    // Going back scans the folder afresh, so "gone" has dropped out and a.bin and kept remain.
    EXPECT_EQ(model->items().size(), 2);
    EXPECT_TRUE(view.findChild<QTableView *>()->hasFocus());

    // Close hands over and leaves the rest to its caller.
    QTest::mouseClick(view.findChildren<QPushButton *>().constFirst(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

// How many pixels of a region of the list are clearly red.
int redPixels(const QImage &image, const QRect &region)
{
    int count = 0;
    // The limits are inclusive because QRect's bottom() and right() are the last row and column
    // inside the rectangle, not one past them.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // The thresholds leave room for slightly different shades of red, while the black,
            // grey and white of text and background fail at least one of them.
            count += color.red() > 200 && color.green() < 80 && color.blue() < 80 ? 1 : 0;
        }
    }
    return count;
}

TEST(DiskSpaceView, MarkedRowsShowARedDotAndNameOnly)
{
    ScriptedScan scripted;
    Report report(scripted.scan());
    scripted.send(
        {DiskSpaceEvent::makeChildCount(2), item(u"marked"_s, 2000), item(u"plain"_s, 1000)}, true);
    deliver();
    report.model->setCursorID(root + u"/marked"_s);
    // Space marks the cursor's row and moves the cursor one row down. This also takes the
    // highlight off the marked row before its pixels are examined.
    report.model->spaceKeyPressed();
    EXPECT_EQ(report.model->cursorID(), root + u"/plain"_s);
    EXPECT_EQ(report.currentRow(), 1);
    auto *model = report.table->model();
    EXPECT_TRUE(model->index(0, 0).data(DiskSpaceTableModel::MarkedRole).toBool());
    EXPECT_FALSE(model->index(1, 0).data(DiskSpaceTableModel::MarkedRole).toBool());

    const QImage image = report.table->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Cells are measured in logical units but the image in device pixels. At a ratio of 2, a cell
    // at (0, 20) of 300 by 20 becomes one at (0, 40) of 600 by 40.
    const auto pixels = [&](int row, int column) {
        const QRect cell = report.table->visualRect(model->index(row, column));
        return QRect((cell.topLeft() * ratio), cell.size() * ratio);
    };
    // The dot must cover more than a few stray pixels in the name cell. The size cell beside it
    // and the name of the unmarked row must have no red at all.
    EXPECT_GT(redPixels(image, pixels(0, 0)), 20);
    EXPECT_EQ(redPixels(image, pixels(0, 1)), 0);
    EXPECT_EQ(redPixels(image, pixels(1, 0)), 0);
}

TEST(DiskSpaceView, CloseMayDeleteTheReport)
{
    ScriptedScan scripted;
    auto model = std::make_shared<DiskSpaceModel>(FileURL::fromPath(root), scripted.scan());
    QPointer<DiskSpaceView> view;
    // The callback captures the variable and reads it only when Close is pressed; by then it holds
    // the view, which it does not yet while the constructor runs. Close then deletes the view from
    // inside its own button's click.
    view = new DiskSpaceView(model, [&] { delete view.data(); });
    view->show();
    ASSERT_EQ(scripted.runs->size(), 1U);
    auto *close = view->findChildren<QPushButton *>().constFirst();
    ASSERT_EQ(close->text(), u"Close");
    // A button that takes no focus cannot be pressed with the keyboard, so Space stays free for
    // marking rows.
    EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(view.isNull());
    // The run stops with the view and lets go of the report.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(scripted.runs->back().isTerminated());
    // The test's own pointer is the last one left: neither the deleted view nor the ended run
    // keeps the model alive.
    EXPECT_EQ(model.use_count(), 1);
}

} // namespace
} // namespace Bifold
