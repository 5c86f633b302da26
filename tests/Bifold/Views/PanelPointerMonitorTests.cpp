/*
 * Sends mouse clicks through a window that holds two tables side by side and checks which clicks
 * reach each monitor's callbacks. Every `WatchedTable` fills a model, attaches a monitor to its
 * view and tells the monitor about some or all of the rows. The callbacks append row ids to lists,
 * and the test compares those lists with the rows it clicked.
 */
#include "Bifold/Views/Panel/PanelPointerMonitor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

PanelRow row(const QString &id)
{
    PanelRow made;
    made.id = id;
    made.title = id;
    return made;
}

// A table of `count` rows watched by a monitor that knows the first `known` of them.
struct WatchedTable
{
    QStandardItemModel model;
    QTableView *view = nullptr;
    PanelPointerMonitor *monitor = nullptr;
    QStringList clicks;
    QStringList rightClicks;

    // The callbacks capture `this`, so the struct has to stay at the address where it was built.
    // The parent owns the view.
    WatchedTable(QWidget *parent, int count, int known)
        : model(count, 1)
        , view(new QTableView(parent))
    {
        view->setModel(&model);
        monitor = new PanelPointerMonitor(
            view, {.onClick = [this](const PanelRow &clicked) { clicks.append(clicked.id); },
                   .onDoubleClick = {},
                   .onRightClick = [this](const PanelRow &clicked,
                                          const QPoint &) { rightClicks.append(clicked.id); },
                   .onShiftClick = {}});
        // The number in an id is the table's row index: with `known` 2 the monitor gets row0 and
        // row1, and later rows have no id.
        QList<PanelRow> rows;
        for (int index = 0; index < known; ++index)
            rows.append(row(u"row%1"_s.arg(index)));
        monitor->setRows(rows);
    }

    [[nodiscard]] QPoint rowPoint(int index) const
    {
        return QPoint(10, view->rowViewportPosition(index) + view->rowHeight(index) / 2);
    }
};

TEST(PanelPointerMonitor, ActsOnlyOnKnownRowsOfItsOwnTable)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    WatchedTable left(&window, 5, 2);
    WatchedTable right(&window, 5, 5);
    layout->addWidget(left.view);
    layout->addWidget(right.view);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto click = [&](const WatchedTable &table, int index, Qt::MouseButton button) {
        // The click goes to the window, not to a view, so Qt's own delivery finds the table under
        // the point.
        QTest::mouseClick(window.windowHandle(), button, {},
                          table.view->viewport()->mapTo(&window, table.rowPoint(index)));
    };
    click(left, 1, Qt::LeftButton);
    // The table already shows rows the monitor was not told of yet: no row there.
    click(left, 3, Qt::LeftButton);
    click(left, 4, Qt::RightButton);
    EXPECT_EQ(left.clicks, QStringList{u"row1"_s});
    EXPECT_TRUE(left.rightClicks.isEmpty());
    // The table got both clicks on the unknown rows (a right press selects, too).
    EXPECT_EQ(left.view->currentIndex().row(), 4);

    click(right, 4, Qt::LeftButton);
    click(right, 2, Qt::RightButton);
    EXPECT_EQ(right.clicks, QStringList{u"row4"_s});
    EXPECT_EQ(right.rightClicks, QStringList{u"row2"_s});
    // The clicks on the right table must leave the left table's list as it was.
    EXPECT_EQ(left.clicks, QStringList{u"row1"_s});
}

} // namespace
} // namespace Bifold
