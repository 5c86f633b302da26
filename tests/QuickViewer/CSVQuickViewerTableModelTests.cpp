/*
 * Checks the item model that puts parsed columns and rows before a Qt table view. An update
 * compares the new table with the one held and answers with the kind of change: none, rows alone,
 * which are removed and inserted, or columns, which reset the model. Reads then go through the
 * usual Qt roles, where long text is shortened for display, and a separate role gives it whole. In
 * two tests a Qt model tester watches the signals while the updates run.
 */
#include "QuickViewer/CSVQuickViewerTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// Widths differ by position, 88, 98, 108 and so on, so an answer taken from the wrong column is
// noticed.
QList<CSVColumn> columns(const QList<QString> &titles)
{
    QList<CSVColumn> result;
    for (const QString &title : titles)
        result.append(CSVColumn{.id = static_cast<int>(result.size()),
                                .title = title,
                                .width = 88.0 + static_cast<double>(result.size()) * 10});
    return result;
}

// Rows may differ in length, and a row without cells is kept as a row.
QList<CSVRow> rows(const QList<QList<QString>> &cells)
{
    QList<CSVRow> result;
    for (const QList<QString> &row : cells)
        result.append(CSVRow{.id = static_cast<int>(result.size()), .cells = row});
    return result;
}

TEST(CSVQuickViewerTableModel, AnswersCellsTitlesAndWidths)
{
    CSVQuickViewerTableModel model;
    // In this mode the tester ends the program as soon as the model breaks the rules of the item
    // model interface, so the checks below also cover index and signal consistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.update(columns({u"name"_s, u"size"_s, u""_s}),
                 rows({{u"a"_s, u"1"_s, u"x"_s}, {u"b"_s}, {}}));

    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), u"x"_s);
    EXPECT_EQ(model.index(1, 0).data().toString(), u"b"_s);
    // A short row shows empty cells on the right.
    EXPECT_EQ(model.index(1, 1).data(), QVariant(QString()));
    // Compared as a variant, since toString() would give the same empty text for an invalid one.
    // This row has no cells at all, so even its first column lies beyond its end.
    EXPECT_EQ(model.index(2, 0).data(CSVQuickViewerTableModel::fullTextRole), QVariant(QString()));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"size"_s);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    // The second column was built with 88 + 1 * 10.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 98);
    EXPECT_EQ(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
}

TEST(CSVQuickViewerTableModel, OtherRowsAloneAreSwappedWithoutAReset)
{
    CSVQuickViewerTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.update(columns({u"h"_s}), rows({{u"1"_s}, {u"2"_s}})),
              CSVQuickViewerTableModel::Change::columns);

    // Connected after the first update, so the reset made by that one is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);

    // Equal tables built anew still compare as equal, so nothing is announced and a view keeps its
    // state.
    EXPECT_EQ(model.update(columns({u"h"_s}), rows({{u"1"_s}, {u"2"_s}})),
              CSVQuickViewerTableModel::Change::none);
    EXPECT_EQ(removals.size() + insertions.size() + resets.size(), 0);

    EXPECT_EQ(model.update(columns({u"h"_s}), rows({{u"3"_s}, {u"4"_s}, {u"5"_s}})),
              CSVQuickViewerTableModel::Change::rows);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(removals.size(), 1);
    ASSERT_EQ(insertions.size(), 1);
    // The third argument of rowsInserted is the last row, counted from 0, so three new rows end at
    // 2.
    EXPECT_EQ(insertions.first().at(2).toInt(), 2);
    EXPECT_EQ(model.index(2, 0).data().toString(), u"5"_s);

    // To no rows and back: nothing to remove or insert is not announced.
    EXPECT_EQ(model.update(columns({u"h"_s}), {}), CSVQuickViewerTableModel::Change::rows);
    EXPECT_EQ(model.update(columns({u"h"_s}), rows({{u"6"_s}})),
              CSVQuickViewerTableModel::Change::rows);
    // Emptying added the second removal and refilling the second insertion. Announcing the empty
    // side of either step as well would have made one of the counts three.
    EXPECT_EQ(removals.size(), 2);
    EXPECT_EQ(insertions.size(), 2);

    // A column that differs only in its width is another column.
    QList<CSVColumn> wider = columns({u"h"_s});
    wider.first().width = 200;
    // The rows are the same as before, so the width alone brings about the answer, and the only
    // reset since the spies were connected.
    EXPECT_EQ(model.update(wider, rows({{u"6"_s}})), CSVQuickViewerTableModel::Change::columns);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 200);
}

TEST(CSVQuickViewerTableModel, DisplayTextIsCutOnACharacterBoundary)
{
    const QString thousand(1000, u'a');
    struct Case
    {
        const char *behaviour;
        QString text;
        QString shown;
    };
    // Text of up to 1000 UTF-16 units is shown whole; longer text is cut at 1000 or at the nearest
    // character boundary before it, then gets an ellipsis. With 999 letters before it, the
    // accented e takes units 999 and 1000, so the cut moves back to 999. With 998, the emoji ends
    // exactly at 1000 and stays.
    const Case cases[] = {
        {"a thousand characters stay whole", thousand, thousand},
        {"one more is cut", thousand + u"b"_s, thousand + u"…"_s},
        {"a combining mark across the cut stays with its letter",
         QString(999, u'a') + u"e\u0301zz"_s, QString(999, u'a') + u"…"_s},
        {"a surrogate pair across the cut is not split", QString(999, u'a') + u"\U0001F600zz"_s,
         QString(999, u'a') + u"…"_s},
        {"a pair ending at the cut stays", QString(998, u'a') + u"\U0001F600z"_s,
         QString(998, u'a') + u"\U0001F600…"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(CSVQuickViewerTableModel::displayText(c.text), c.shown);
    }

    CSVQuickViewerTableModel model;
    // Serves as both title and cell, as each has to be shortened: 1000 units and the ellipsis make
    // 1001.
    const QString huge(qsizetype{1024} * 1024, u'x');
    model.update(columns({huge}), rows({{huge}}));
    EXPECT_EQ(model.index(0, 0).data().toString().size(), 1001);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().size(), 1001);
    // The shortening affects only what is displayed; the stored text is unchanged.
    EXPECT_EQ(model.index(0, 0).data(CSVQuickViewerTableModel::fullTextRole).toString(), huge);
}

} // namespace
} // namespace Bifold
