/*
 * Compares what CSVQuickViewer shows for a file, or while it is still reading one, with what is
 * expected. shownBy boils the widget tree down to a Shown value, and the tests fill another by
 * hand, so one comparison covers the progress indicator, the notice, the table and the note. The
 * first test uses the default reader on a row of files; the other two hold the read with a
 * ReadProbe and release it when they choose.
 */
#include "QuickViewer/Views/CSVQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/CSVQuickViewerTable.h"
#include "QuickViewer/Views/QuickViewerNote.h"
#include "ReadProbe.h"
#include "TestSupport/TestTree.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::ReadProbe;
using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

// What a user sees of a viewer.
struct Shown
{
    bool progress = false;
    // The title and symbol of the content-unavailable view, while it is shown.
    std::optional<QString> unavailable;
    QString symbol;
    // The table, while it is shown.
    std::optional<QList<QString>> titles;
    QList<QList<QString>> cells;
    std::optional<QString> note;

    // Compares each field, so something shown that was not expected fails as surely as something
    // missing.
    friend bool operator==(const Shown &, const Shown &) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Shown in a failed
// comparison.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << (shown.progress ? "progress " : "");
    if (shown.unavailable)
        *out << "unavailable \"" << shown.unavailable->toStdString() << "\" "
             << shown.symbol.toStdString() << " ";
    if (shown.titles) {
        *out << "titles [" << shown.titles->join(u'|').toStdString() << "] rows";
        for (const QList<QString> &row : shown.cells)
            *out << " [" << row.join(u'|').toStdString() << "]";
    }
    if (shown.note)
        *out << " note \"" << shown.note->toStdString() << "\"";
}

Shown unavailable(const QString &title)
{
    Shown shown;
    shown.unavailable = title;
    shown.symbol = u"tablecells"_s;
    return shown;
}

Shown shownBy(const CSVQuickViewer &viewer)
{
    Shown shown;
    const auto *progress = viewer.findChild<QProgressBar *>();
    // isVisibleTo asks whether the widget would show along with the viewer, so one on a hidden
    // page of the stack counts as not shown.
    shown.progress = progress != nullptr && progress->isVisibleTo(&viewer);
    const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
    if (unavailable != nullptr && unavailable->isVisibleTo(&viewer)) {
        shown.unavailable = unavailable->title();
        shown.symbol = unavailable->symbol();
    }
    const auto *table = viewer.findChild<CSVQuickViewerTable *>();
    if (table != nullptr && table->isVisibleTo(&viewer)) {
        const QAbstractItemModel *model = table->model();
        // Set before the loop, so a table without columns still differs from no table.
        shown.titles.emplace();
        for (int column = 0; column < model->columnCount(); ++column)
            shown.titles->append(model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(); ++row) {
            QList<QString> &cells = shown.cells.emplace_back();
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
        }
    }
    const auto *note = viewer.findChild<QuickViewerNote *>();
    if (note != nullptr && note->isVisibleTo(&viewer))
        shown.note = note->text();
    return shown;
}

// Shows the viewer and waits until it shows something other than its progress indicator. A
// small file may be read and parsed before the load awaits either, and then the viewer leaves
// its progress page within show() itself.
bool showAndWaitForContent(CSVQuickViewer &viewer)
{
    const auto *progress = viewer.findChild<QProgressBar *>();
    // The spy is made before show() so that it can hear a change made there. The loop checks
    // visibility first, because wait() waits for a new signal and would time out on one already
    // sent.
    QSignalSpy pageChanges(viewer.findChild<QStackedWidget *>(), &QStackedWidget::currentChanged);
    viewer.resize(600, 400);
    viewer.show();
    while (progress->isVisibleTo(&viewer)) {
        // Generous: the 1 MiB case parses half a million records in a debug build.
        if (!pageChanges.wait(60000))
            return false;
    }
    return true;
}

TEST(CSVQuickViewer, ShowsATableOrWhyItCannot)
{
    // Two bytes of header and two a row: the loop stops at 1,048,578 bytes, and the cut to
    // 1,048,576 takes off one whole row.
    QByteArray large = "n\n";
    while (large.size() <= mebibyte)
        large.append("1\n");
    // The first MiB ends at a line end, yet its last record is still dropped.
    large.truncate(mebibyte);
    large.append("last\n");

    struct Case
    {
        const char *name;
        QByteArray contents;
        Shown expected;
    };
    Shown header;
    header.titles = {u"a"_s, u"b"_s};
    Shown ragged;
    // The widest row has three fields, so the header gains an empty title and the row with one
    // field gains two empty cells.
    ragged.titles = {u"a"_s, u"b"_s, u""_s};
    ragged.cells = {{u"1"_s, u""_s, u""_s}, {u"1"_s, u"2"_s, u"3"_s}};
    Shown cut;
    cut.titles = {u"n"_s};
    // 1,048,574 bytes after the header make 524,287 rows; less the last one, 524,286 remain.
    cut.cells = QList<QList<QString>>((mebibyte - 2) / 2 - 1, {u"1"_s});
    cut.note = u"Showing the first 1 MB."_s;
    // The zero case gives its length, 7, since the text would otherwise end before the NUL. A byte
    // order mark alone counts as empty.
    const Case cases[] = {
        {"header.csv", "a,b\n", header},
        {"ragged.csv", "a,b\n1\n1,2,3\n", ragged},
        {"large.csv", large, cut},
        {"zero.csv", QByteArray("a,b\n1,\0", 7), unavailable(u"This file is not text."_s)},
        {"empty.csv", {}, unavailable(u"This file is empty."_s)},
        {"mark.csv", "\xEF\xBB\xBF", unavailable(u"This file is empty."_s)},
    };
    const TestTree tree({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.write(c.name, c.contents);
        CSVQuickViewer viewer(tree.url(c.name));
        ASSERT_TRUE(showAndWaitForContent(viewer));
        EXPECT_EQ(shownBy(viewer), c.expected);
    }
}

TEST(CSVQuickViewer, ShowsProgressUntilTheReadEnds)
{
    const TestTree tree({});
    tree.write("a.csv", "x,y\n1,2\n");
    ReadProbe probe;
    probe.holdReads();
    CSVQuickViewer viewer(tree.url("a.csv"), probe.reader());
    QSignalSpy pageChanges(viewer.findChild<QStackedWidget *>(), &QStackedWidget::currentChanged);
    viewer.show();
    // Nothing is waited for between show() and here, so the read has to start within show().
    EXPECT_EQ(probe.reads(tree.url("a.csv")), 1);
    Shown progress;
    progress.progress = true;
    EXPECT_EQ(shownBy(viewer), progress);

    probe.releaseRead();
    ASSERT_TRUE(pageChanges.wait(10000));
    Shown expected;
    expected.titles = {u"x"_s, u"y"_s};
    expected.cells = {{u"1"_s, u"2"_s}};
    EXPECT_EQ(shownBy(viewer), expected);
}

TEST(CSVQuickViewer, AViewerDestroyedDuringItsReadIsLeftAlone)
{
    const TestTree tree({});
    tree.write("a.csv", "x,y\n");
    ReadProbe probe;
    probe.holdReads();
    auto viewer = std::make_unique<CSVQuickViewer>(tree.url("a.csv"), probe.reader());
    viewer->show();
    ASSERT_EQ(probe.reads(tree.url("a.csv")), 1);
    // Destroyed while the read is held: the stop must have been requested by the time the
    // destructor returns, and the release after it lets the read run to its end.
    viewer.reset();
    EXPECT_TRUE(probe.stops().front().stop_requested());
    probe.releaseRead();
    // The read ends in a cancellation that reaches no viewer.
    ASSERT_TRUE(probe.waitForFinishedReads(1));
}

} // namespace
} // namespace Bifold
