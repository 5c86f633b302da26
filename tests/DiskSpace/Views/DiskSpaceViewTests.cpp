#include "DiskSpace/Views/DiskSpaceView.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "DiskSpace/Views/DiskSpaceTableModel.h"
#include "TestSupport/TestTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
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

const QString root = u"/reports/root"_s;

// A scan driven by the test: each run the report starts hands its producer's end here.
struct ScriptedScan
{
    std::shared_ptr<std::vector<Continuation>> runs = std::make_shared<std::vector<Continuation>>();
    // A frozen clock makes the report take everything delivered in one turn; the real one lets
    // it return to the event loop between slices.
    bool frozenClock = true;

    DiskSpaceModel::Scan scan() const
    {
        return [runs = runs, frozen = frozenClock](const FileURL &,
                                                   std::shared_ptr<DiskSpaceCancellation>) {
            auto [stream, continuation] = frozen ? AsyncStream<DiskSpaceEvent>::make([] {
                return AsyncStream<DiskSpaceEvent>::TimePoint();
            })
                                                 : AsyncStream<DiskSpaceEvent>::make();
            runs->push_back(continuation);
            return std::move(stream);
        };
    }
    void send(const std::vector<DiskSpaceEvent> &events, bool finish = false) const
    {
        for (const DiskSpaceEvent &event : events)
            runs->back().send(event);
        if (finish)
            runs->back().finish();
    }
};

DiskSpaceEvent item(const QString &name, int64_t size, bool isDirectory = false, int unread = 0,
                    const QString &folder = root)
{
    return DiskSpaceEvent::makeItem(
        DiskSpaceItem{folder + u'/' + name, name, isDirectory, false, size, 0}, unread);
}

void deliver()
{
    QCoreApplication::sendPostedEvents();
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        table = view->findChild<QTableView *>();
        unavailable = view->findChild<ContentUnavailableView *>();
        bar = view->findChild<QProgressBar *>();
        for (QPushButton *button : view->findChildren<QPushButton *>())
            (button->text() == u"Stop" ? stop : close) = button;
    }

    [[nodiscard]] QString label(const char *name) const
    {
        return view->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    [[nodiscard]] QStringList details() const
    {
        QStringList lines;
        for (const char *name : {"detail0", "detail1", "detail2"}) {
            auto *line = view->findChild<QLabel *>(QString::fromLatin1(name));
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
    [[nodiscard]] QPoint inWindow(QPoint viewportPoint) const
    {
        return table->viewport()->mapTo(view.get(), viewportPoint);
    }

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
        ASSERT_EQ(scripted.runs->size(), 1u);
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
    QTest::keyClick(parent.window(), Qt::Key_Return);
    ASSERT_EQ(other.runs->size(), 2u);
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

} // namespace
} // namespace Bifold
