/*
 * Checks the text, columns and signals a table model derives from a panel. A fixture drives the
 * panel through folders, searches and volumes, and the model follows without being told directly.
 * The helpers read it back as a view would, through `headerData` and `data`, so a test can compare
 * a whole header or column at once. In the tests that change the model, a model tester runs along
 * and ends the run on an inconsistent change.
 */
#include "Bifold/Views/Panel/PanelTableModel.h"

#include "Bifold/ViewModel/PanelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

using namespace Testing;

// Asks for the column count anew on each call, because a search adds a section.
QStringList headers(const PanelTableModel &model)
{
    QStringList titles;
    for (int section = 0; section < model.columnCount(); ++section)
        titles.append(model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
    return titles;
}

QStringList column(const PanelTableModel &model, int section)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.data(model.index(row, section), Qt::DisplayRole).toString());
    return texts;
}

TEST(PanelTableModel, FollowsAPanelThroughFoldersHiddenFilesSearchesAndVolumes)
{
    PanelFixture f;
    PanelTableModel model(f.panel.get());
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The panel is filled after the model was built, so these rows can only have come through the
    // panel's change signals.
    f.show(folder("/work"), snapshot(entries({"Docs/", ".profile", "a.txt"})));
    EXPECT_EQ(headers(model), (QStringList{u"Name"_s, u"Size"_s, u"Date"_s}));
    EXPECT_EQ(column(model, 0), (QStringList{u".."_s, u"Docs"_s, u"a.txt"_s}));
    EXPECT_EQ(column(model, 1), (QStringList{u""_s, u""_s, u"Zero KB"_s}));

    f.panel->showHiddenButtonTapped();
    EXPECT_EQ(column(model, 0), (QStringList{u".."_s, u"Docs"_s, u".profile"_s, u"a.txt"_s}));

    f.panel->showSearchResults(u"*.txt"_s, {searchHit("/work/a.txt", false, 1'234'567),
                                            searchHit("/work/Docs/b.txt", false, 12)});
    EXPECT_EQ(headers(model), (QStringList{u"Name"_s, u"Path"_s, u"Size"_s, u"Date"_s}));
    EXPECT_EQ(column(model, 0), (QStringList{u".."_s, u"a.txt"_s, u"b.txt"_s}));
    EXPECT_EQ(column(model, 1), (QStringList{u""_s, u"/work"_s, u"/work/Docs"_s}));
    // Units are decimal: 1'234'567 bytes are 1.23 million, rounded to "1.2 MB", while 12 stays a
    // plain byte count.
    EXPECT_EQ(column(model, 2), (QStringList{u""_s, u"1.2 MB"_s, u"12 bytes"_s}));
    // "Path" takes section 1 in a search and pushes the date from section 2 to 3, so sections have
    // to be looked up by column.
    EXPECT_EQ(model.section(PanelTableModel::Column::date), 3);

    // The volumes show their capacities as sizes.
    f.show(PanelLocation::volumes(), snapshot({}));
    EXPECT_EQ(headers(model), (QStringList{u"Name"_s, u"Size"_s, u"Date"_s}));
    EXPECT_EQ(column(model, 0), (QStringList{u"Root"_s, u"Stick"_s}));
    EXPECT_EQ(column(model, 1), (QStringList{u"1 MB"_s, u"1 MB"_s}));
    EXPECT_EQ(model.section(PanelTableModel::Column::path), std::nullopt);
    EXPECT_EQ(model.rowIndex(u"/media/Stick"_s), 1);
    EXPECT_EQ(model.rowIndex(u"/nowhere"_s), std::nullopt);
}

TEST(PanelTableModel, ThePathColumnFollowsAnEmptySearchThatLeavesTheRowsAlike)
{
    PanelFixture f;
    f.show(folder("/empty"), snapshot({}));
    PanelTableModel model(f.panel.get());
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Created after the folder was shown, so it counts only what the search does.
    const QSignalSpy rowsSpy(f.panel.get(), &FilePanelViewModel::rowsChanged);

    f.panel->showSearchResults(u"*.none"_s, {});
    // The panel reports no change of rows here, so the model can't rely on `rowsChanged` alone to
    // learn that the "Path" column came or went.
    EXPECT_EQ(rowsSpy.count(), 0);
    EXPECT_EQ(headers(model), (QStringList{u"Name"_s, u"Path"_s, u"Size"_s, u"Date"_s}));
    f.show(folder("/empty"), snapshot({}));
    EXPECT_EQ(headers(model), (QStringList{u"Name"_s, u"Size"_s, u"Date"_s}));
}

TEST(PanelTableModel, ModificationDatesAndMissingValuesShowAsText)
{
    // Five in the morning UTC in mid-December stays within 2024 in any local time zone, so the
    // check for the year holds wherever the test runs.
    const Timestamp time{std::chrono::sys_days{std::chrono::year{2024} / 12 / 19} +
                         std::chrono::hours{5}};
    PanelRow dated;
    dated.id = u"a"_s;
    // One byte short of a million rounds up into the next unit: "1 MB", not "1000 KB".
    dated.size = 999'999;
    dated.modified = time;
    EXPECT_EQ(PanelTableModel::sizeText(dated), u"1 MB");
    EXPECT_FALSE(PanelTableModel::dateText(dated).isEmpty());
    EXPECT_TRUE(PanelTableModel::dateText(dated).contains(u"2024"));
    EXPECT_EQ(PanelTableModel::sizeText(PanelRow::parent()), u"");
    EXPECT_EQ(PanelTableModel::dateText(PanelRow::parent()), u"");
}

TEST(PanelTableModel, MarksAreOneChangeOverAllRowsAndADropHighlightRepaintsItsRowsOnly)
{
    PanelFixture f;
    f.show(folder("/work"), snapshot(entries({"a", "b", "c", "d"})));
    PanelTableModel model(f.panel.get());
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    f.panel->setSelectedIDs({u"b"_s, u"d"_s});
    ASSERT_EQ(changes.count(), 1);
    // Five rows, ".." and the four files, are covered by one range from row 0 to row 4, although
    // only two of them changed.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>().row(), 4);
    EXPECT_EQ(resets.count(), 0);
    QList<bool> marked;
    for (int row = 0; row < model.rowCount(); ++row)
        marked.append(model.data(model.index(row, 0), PanelTableModel::MarkedRole).toBool());
    // The rows are "..", a, b, c, d, so the marks on b and d sit at rows 2 and 4.
    EXPECT_EQ(marked, (QList<bool>{false, false, true, false, true}));

    changes.clear();
    model.setDropHighlightID(u"c"_s);
    model.setDropHighlightID(u"c"_s);
    model.setDropHighlightID(u"a"_s);
    model.setDropHighlightID(std::nullopt);
    // Setting c repaints row 3, and setting it again repaints nothing. Moving to a repaints row 3
    // and then row 1, and clearing repaints row 1: 3, 3, 1, 1.
    QList<int> repainted;
    for (const QList<QVariant> &change : changes) {
        EXPECT_EQ(change.at(0).value<QModelIndex>().row(), change.at(1).value<QModelIndex>().row());
        EXPECT_EQ(change.at(1).value<QModelIndex>().column(), 2);
        repainted.append(change.at(0).value<QModelIndex>().row());
    }
    EXPECT_EQ(repainted, (QList<int>{3, 3, 1, 1}));

    model.setDropHighlightID(u"b"_s);
    // Asked in the size section: the highlight belongs to the whole row, not just to its name.
    EXPECT_TRUE(model.data(model.index(2, 1), PanelTableModel::DropHighlightRole).toBool());
    EXPECT_FALSE(model.data(model.index(1, 1), PanelTableModel::DropHighlightRole).toBool());
}

TEST(PanelTableModel, KeepsItsRowsWhenThePanelIsGone)
{
    // Held by pointer so that the panel can be destroyed while the model lives on.
    auto f = std::make_unique<PanelFixture>();
    f->show(folder("/work"), snapshot(entries({"a"})));
    PanelTableModel model(f->panel.get());
    f->panel->setSelectedIDs({u"a"_s});
    f.reset();
    // Both rows stay, so a view's indexes remain valid, but marks and id lookups, which had
    // answers before, now come back as false and no value.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.isMarked(1));
    EXPECT_EQ(model.rowIndex(u"a"_s), std::nullopt);
}

} // namespace
} // namespace Bifold
