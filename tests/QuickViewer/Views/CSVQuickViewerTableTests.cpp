/*
 * Checks CSVQuickViewerTable in a shown window: which widths its columns take, how dragging
 * changes them, and how it copes with very large input. Each test parses a CSV text with
 * CSVQuickViewerParsing, hands the columns and rows to setContents, then reads the header, the
 * model or the clipboard. Dragging and copying go through window events, so the table has to be
 * exposed first, which shownTable waits for.
 */
#include "QuickViewer/Views/CSVQuickViewerTable.h"

#include "QuickViewer/CSVQuickViewerParsing.h"
#include "QuickViewer/CSVQuickViewerTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// Counts how often the table asks for each column's width.
class CountingTableModel final : public CSVQuickViewerTableModel
{
public:
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::SizeHintRole) {
            // headerData is const, so the counters are mutable. Calls for a section out of range
            // raise the count but mark no column.
            ++widthRequests;
            if (section >= 0 && section < columns().size())
                askedColumns.resize(columns().size()), askedColumns[section] = true;
        }
        return CSVQuickViewerTableModel::headerData(section, orientation, role);
    }

    mutable qsizetype widthRequests = 0;
    mutable QList<bool> askedColumns;
};

// Without a model the table is made by its default constructor. A window that is not exposed in
// time fails the test, but the table still comes back.
std::unique_ptr<CSVQuickViewerTable> shownTable(CSVQuickViewerTableModel *model = nullptr,
                                                int width = 900)
{
    auto table = model ? std::make_unique<CSVQuickViewerTable>(model)
                       : std::make_unique<CSVQuickViewerTable>();
    table->resize(width, 400);
    table->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    return table;
}

// Drags the resize handle at the right edge of a column by dx pixels, through the window.
void dragColumnEdge(CSVQuickViewerTable &table, int column, int dx)
{
    QHeaderView *header = table.horizontalHeader();
    QWindow *window = table.windowHandle();
    // The last pixel inside the column: at position 0 and width 88 that is 87, where a press takes
    // hold of the column's right edge.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint start = header->viewport()->mapTo(&table, QPoint(edge, header->height() / 2));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, start + QPoint(dx / 2, 0));
    QTest::mouseMove(window, start + QPoint(dx, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, 0));
}

TEST(CSVQuickViewerTable, ShowsParsedColumnsAtTheirWidthsAndKeepsDraggedOnesWhenRowsChange)
{
    auto table = shownTable();
    const CSVQuickViewerContents first =
        CSVQuickViewerParsing::contents(u"name,description\nA,a field of twenty units\n"_s, false);
    table->setContents(first.columns, first.rows);
    QHeaderView *header = table->horizontalHeader();
    ASSERT_EQ(header->count(), 2);
    EXPECT_EQ(header->sectionSize(0), 88);
    EXPECT_EQ(header->sectionSize(1), 262);
    EXPECT_EQ(table->rowHeight(0), CSVQuickViewerTable::fixedRowHeight);
    EXPECT_GT(header->height(), 0);

    dragColumnEdge(*table, 0, 60);
    ASSERT_EQ(header->sectionSize(0), 148);

    // Same columns, other rows: the rows change, the dragged width stays.
    const CSVQuickViewerContents second = CSVQuickViewerParsing::contents(
        u"name,description\nB,a field of twenty units\nC,c\n"_s, false);
    // Equal columns are what lets the dragged width survive, so the test stops if the parser gives
    // different ones.
    ASSERT_EQ(second.columns, first.columns);
    table->setContents(second.columns, second.rows);
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(header->sectionSize(0), 148);

    // Other columns start again from their own widths.
    const CSVQuickViewerContents third = CSVQuickViewerParsing::contents(u"id,x\n1,2\n"_s, false);
    table->setContents(third.columns, third.rows);
    EXPECT_EQ(header->sectionSize(0), 88);
}

TEST(CSVQuickViewerTable, ColumnsAreDraggedOnlyBetween72And4000Pixels)
{
    // Wide enough to drag a column to its limit in one go.
    auto table = shownTable(nullptr, 4400);
    const CSVQuickViewerContents contents = CSVQuickViewerParsing::contents(u"a,b,c\n"_s, false);
    table->setContents(contents.columns, contents.rows);
    QHeaderView *header = table->horizontalHeader();

    // 88 - 80 would leave 8 pixels, and 88 + 3950 below would make 4038. Both overshoot, so the
    // width has to stop at the limit.
    dragColumnEdge(*table, 0, -80);
    EXPECT_EQ(header->sectionSize(0), CSVQuickViewerTable::minimumColumnWidth);

    dragColumnEdge(*table, 1, 3950);
    EXPECT_EQ(header->sectionSize(1), CSVQuickViewerTable::maximumColumnWidth);
}

TEST(CSVQuickViewerTable, AMebibyteOfCommasGetsItsWidthsInOnePass)
{
    auto *model = new CountingTableModel;
    auto table = shownTable(model);
    // 1,048,576 commas separate 1,048,577 empty fields, all in the one header row.
    const CSVQuickViewerContents contents =
        CSVQuickViewerParsing::contents(QString(qsizetype{1024} * 1024, u','), false);
    table->setContents(contents.columns, contents.rows);

    QHeaderView *header = table->horizontalHeader();
    ASSERT_EQ(header->count(), 1024 * 1024 + 1);
    EXPECT_EQ(header->sectionSize(0), 88);
    EXPECT_EQ(header->sectionSize(1024 * 1024), 88);
    EXPECT_EQ(header->length(), (1024 * 1024 + 1) * 88);
    // The scroll range follows at once: scrolled past the last column, the header would draw
    // every section.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(),
              header->length() - table->viewport()->width());
    // Every column is asked for its width, and not again column by column.
    EXPECT_EQ(model->askedColumns.count(true), 1024 * 1024 + 1);
    // This allows fewer than two requests a column on average: a second pass over all of them
    // would reach the bound.
    EXPECT_LT(model->widthRequests, 2 * (1024 * 1024 + 1));
    table->repaint();
}

TEST(CSVQuickViewerTable, AHugeFieldIsShownCutAndCopiedWhole)
{
    const QString field(qsizetype{1024} * 1024, u'x');
    auto table = shownTable();
    const CSVQuickViewerContents contents =
        CSVQuickViewerParsing::contents(u"title\n"_s + field + u"\n"_s, false);
    table->setContents(contents.columns, contents.rows);
    table->repaint();

    const QModelIndex cell = table->model()->index(0, 0);
    // The model hands out 1000 characters and an ellipsis for display, so a copy made from the
    // display text would miss the rest of the field.
    EXPECT_EQ(cell.data().toString(), QString(1000, u'x') + u"…"_s);
    table->setFocus();
    table->setCurrentIndex(cell);
    // Cleared so that text left from before cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(table->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), field);
}

} // namespace
} // namespace Bifold
