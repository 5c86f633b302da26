/*
 * Checks how keys, clicks and masks change a panel's marks and cursor, and how the status text
 * sums up the marks. A fixture shows a snapshot, the test sets cursor and marks directly, and
 * after an action it reads the marks back in sorted order, since they are an unordered set. Marks
 * are kept by row ID and may belong to rows that are hidden, which the status text leaves out.
 * While a disk space report is shown, the same keys act on the report's own marks.
 */
#include "PanelTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace Bifold {
namespace {

using namespace Testing;

// Both keys toggle the mark at the cursor, but only marking moves on to the next row. Unmarking
// stays, and the parent row can be passed over but not marked.
TEST(FilePanelSelection, SpaceAndInsertMarkAndAdvanceOrUnmarkInPlace)
{
    struct Case
    {
        const char *name;
        const char *cursor;
        QSet<QString> marked;
        QStringList expectedMarks;
        const char *expectedCursor;
    };
    const Case cases[] = {
        {"on the parent row it only advances", "..", {}, {}, "a"},
        {"an unmarked row is marked and the cursor advances", "a", {}, {u"a"_s}, "b"},
        {"a marked row is unmarked and the cursor stays", "b", {u"b"_s}, {}, "b"},
        {"the last row is marked and the cursor stays", "c", {}, {u"c"_s}, "c"},
    };
    for (const bool insert : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (insert ? " (Insert)" : " (Space)"));
            PanelFixture f;
            f.show(folder("/f"), snapshot(entries({"a", "b", "c"})));
            f.panel->setCursorID(QString::fromUtf8(c.cursor));
            f.panel->setSelectedIDs(c.marked);
            // Attached after the setup, so the marks set for the case are not counted.
            const QSignalSpy selection(f.panel.get(), &FilePanelViewModel::selectedIDsChanged);
            if (insert)
                f.panel->insertKeyPressed();
            else
                f.panel->spaceKeyPressed();
            EXPECT_EQ(sorted(f.panel->selectedIDs()), c.expectedMarks);
            EXPECT_EQ(f.panel->cursorID(), text(c.expectedCursor));
            // Passing the parent row changes no mark, so it must not announce a change either.
            EXPECT_EQ(selection.count(), QString::fromUtf8(c.cursor) == u".." ? 0 : 1);
        }
    }

    // With no cursor, or one that names no row, there is nothing to mark and the key is ignored.
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"a"})));
    f.panel->setCursorID(std::nullopt);
    f.panel->spaceKeyPressed();
    f.panel->setCursorID(u"hidden-or-gone"_s);
    f.panel->spaceKeyPressed();
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
}

// Selecting all and inverting touch the visible rows alone, so the mark on .hidden survives both.
// Unselecting all clears hidden marks too. The parent row is never among the marks.
TEST(FilePanelSelection, SelectAllAndInvertWorkOnTheVisibleRowsAndLeaveHiddenMarks)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({".hidden", "a", "b/"})));
    // The row is shown while it is marked and then hidden again, leaving a mark the user cannot
    // see.
    f.panel->showHiddenButtonTapped();
    f.panel->setSelectedIDs({u".hidden"_s});
    f.panel->showHiddenButtonTapped();

    f.panel->selectAllKeyPressed();
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u".hidden"_s, u"a"_s, u"b"_s}));
    f.panel->invertSelectionKeyPressed();
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u".hidden"_s});
    f.panel->invertSelectionKeyPressed();
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u".hidden"_s, u"a"_s, u"b"_s}));
    f.panel->unselectAllKeyPressed();
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());

    // Volumes can be marked as well. Their IDs are mount paths, and the status gives a count
    // without a size.
    f.show(PanelLocation::volumes(), snapshot({}));
    f.panel->selectAllKeyPressed();
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u"/"_s, u"/media/Stick"_s}));
    EXPECT_EQ(f.panel->selectionStatusText(), text("2 selected"));
}

// A range runs from the anchor passed in to the clicked row, in either direction, and adds to the
// existing marks. The cursor then moves to the clicked row, so it can be the anchor of the next
// click.
TEST(FilePanelSelection, ShiftClicksMarkRangesAndNeverUnmark)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"a", "b", "c", "d", "e"})));
    f.panel->setCursorID(u".."_s);
    // The range starts at the parent row, which is left out: from .. to c, the rows a, b and c are
    // marked.
    f.panel->rowShiftClicked(rowWithID(*f.panel, "c"), f.panel->cursorID());
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("c"));

    // Downward, over a row unmarked in between, then upward past the first range.
    f.panel->setSelectedIDs({u"a"_s, u"c"_s});
    // The anchor is c, where the last click left the cursor, so c to e is marked and b stays
    // unmarked. The next click runs from e up to b and fills that gap, while a keeps its earlier
    // mark.
    f.panel->rowShiftClicked(rowWithID(*f.panel, "e"), f.panel->cursorID());
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u"a"_s, u"c"_s, u"d"_s, u"e"_s}));
    f.panel->rowShiftClicked(rowWithID(*f.panel, "b"), f.panel->cursorID());
    EXPECT_EQ(sorted(f.panel->selectedIDs()),
              (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("b"));

    // Without a current anchor only the cursor moves.
    f.panel->setSelectedIDs({});
    // A missing anchor and one whose row no longer exists are treated alike: no range can be
    // formed, so nothing is marked.
    f.panel->rowShiftClicked(rowWithID(*f.panel, "d"), std::nullopt);
    f.panel->rowShiftClicked(rowWithID(*f.panel, "a"), u"gone"_s);
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    EXPECT_EQ(f.panel->cursorID(), text("a"));
}

// The cursor starts on a.txt. A double click on the parent row or a folder leaves it there, while
// single clicks, left or right, move it to any kind of row without marking.
TEST(FilePanelSelection, ClicksMoveTheCursorAndADoubleClickOnlyOntoAFile)
{
    struct Case
    {
        const char *row;
        const char *expectedCursor;
    };
    const Case cases[] = {{"..", "a.txt"}, {"dir", "a.txt"}, {"b.txt", "b.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({"a.txt", "b.txt", "dir/"})));
        f.panel->fileDoubleClicked(rowWithID(*f.panel, c.row));
        EXPECT_EQ(f.panel->cursorID(), text(c.expectedCursor));
        f.panel->rowClicked(rowWithID(*f.panel, c.row));
        EXPECT_EQ(f.panel->cursorID(), text(c.row));
        f.panel->rowRightClicked(rowWithID(*f.panel, "a.txt"));
        EXPECT_EQ(f.panel->cursorID(), text("a.txt"));
        EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    }
}

// The mask has to cover the whole title: *.TXT takes notes.txt and README.txt but not
// notes.txt.bak. Selecting adds to the marks and unselecting removes just the matches, so keep
// stays marked throughout.
TEST(FilePanelSelection, MasksMatchWholeTitlesIgnoringCase)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"notes.txt", "README.txt", "notes.txt.bak", "keep"})));
    f.panel->setSelectedIDs({u"keep"_s});
    f.panel->applyMask(u"*.TXT"_s, SelectionMaskMode::select);
    EXPECT_EQ(sorted(f.panel->selectedIDs()),
              (QStringList{u"README.txt"_s, u"keep"_s, u"notes.txt"_s}));
    f.panel->applyMask(u"*.TXT"_s, SelectionMaskMode::unselect);
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"keep"_s});

    // A search hit is matched by its name, not its path.
    f.panel->showSearchResults(u"*"_s, {searchHit("/f/txt/a.md"), searchHit("/f/b.txt")});
    // Both paths contain txt, but in the first it is the name of a folder and the title is a.md.
    // The mark on keep is gone because showing the results cleared the marks.
    f.panel->applyMask(u"*txt*"_s, SelectionMaskMode::select);
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"/f/b.txt"_s});
}

// Folders and files of unknown size raise the count but add no size. If no marked row has a known
// size, the size is left out altogether, which differs from a known size of zero, shown as Zero
// KB.
TEST(FilePanelSelection, TheStatusLineCountsMarkedRowsAndSumsMarkedFileSizes)
{
    struct Case
    {
        const char *name;
        QSet<QString> marked;
        std::optional<QString> expected;
    };
    // Units are decimal: 1000 and 2000 bytes give 3 KB. Two sizes at the int64_t maximum of about
    // 9.22 EB stop at that limit instead of turning negative. A hidden mark alone gives no text at
    // all.
    const Case cases[] = {
        {"two files and a folder", {u"one"_s, u"two"_s, u"dir"_s}, u"3 selected, 3 KB"_s},
        {"two folders", {u"dir"_s, u"dir2"_s}, u"2 selected"_s},
        {"a file without a size", {u"unsized"_s}, u"1 selected"_s},
        {"an empty file", {u"empty"_s}, u"1 selected, Zero KB"_s},
        {"a hidden mark alone", {u".hidden"_s}, std::nullopt},
        // Sparse files may claim sizes near the top of the range; the sum must not wrap.
        {"sizes beyond the range together", {u"sparse"_s, u"sparse2"_s}, u"2 selected, 9.22 EB"_s},
        {"nothing", {}, std::nullopt},
    };
    QList<DirectoryItem> items = {entry("one", 1000),
                                  entry("two", 2000),
                                  entry("dir/"),
                                  entry("dir2/"),
                                  entry("empty", 0),
                                  entry(".hidden", 5),
                                  entry("unsized", {}),
                                  entry("sparse", std::numeric_limits<int64_t>::max()),
                                  entry("sparse2", std::numeric_limits<int64_t>::max())};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f"), snapshot(items));
        f.panel->setSelectedIDs(c.marked);
        EXPECT_EQ(f.panel->selectionStatusText(), c.expected);
    }
}

TEST(FilePanelSelection, TheStatusLineFollowsEveryChangeOfTheMarksAndTheRows)
{
    // One panel through a sequence of changes, the status read after each, so that a count
    // kept from an earlier state shows.
    constexpr int64_t huge = std::numeric_limits<int64_t>::max();
    PanelFixture f;
    f.show(folder("/f"), snapshot({entry("one", 1000), entry("two", 2000), entry("sparse", huge),
                                   entry("dir/"), entry(".hidden", 5)}));
    const auto status = [&] { return f.panel->selectionStatusText(); };
    // Sets the cursor before each key, so it does not matter that marking a row moves the cursor
    // on.
    const auto spaceOn = [&](const char *id) {
        f.panel->setCursorID(QString::fromUtf8(id));
        f.panel->spaceKeyPressed();
    };

    // Four visible rows are marked, without the parent row and .hidden. Adding 1000 and 2000 to
    // the largest size holds the sum at its limit.
    f.panel->selectAllKeyPressed();
    EXPECT_EQ(status(), u"4 selected, 9.22 EB"_s);
    spaceOn("sparse"); // unmarks a file whose size held the sum at its limit
    // Taking the sparse size off the limited sum would leave 0 instead of 3000, so the sum has to
    // come from the remaining marks.
    EXPECT_EQ(status(), u"3 selected, 3 KB"_s);
    spaceOn("one");
    EXPECT_EQ(status(), u"2 selected, 2 KB"_s);
    spaceOn("dir");
    EXPECT_EQ(status(), u"1 selected, 2 KB"_s);
    spaceOn("sparse");
    EXPECT_EQ(status(), u"2 selected, 9.22 EB"_s);
    spaceOn("two");
    EXPECT_EQ(status(), u"1 selected, 9.22 EB"_s);
    spaceOn("..");
    EXPECT_EQ(status(), u"1 selected, 9.22 EB"_s);

    // Just sparse was marked, so inverting gives one, two and dir: three rows with 3000 bytes.
    f.panel->invertSelectionKeyPressed();
    EXPECT_EQ(status(), u"3 selected, 3 KB"_s);
    f.panel->setSelectedIDs({u"one"_s, u".hidden"_s});
    EXPECT_EQ(status(), u"1 selected, 1 KB"_s);
    // The count rises to two, but 1005 bytes still round to 1 KB.
    f.panel->showHiddenButtonTapped(); // the marked hidden file shows and counts
    EXPECT_EQ(status(), u"2 selected, 1 KB"_s);
    // The new listing no longer has one, so its mark stops counting and .hidden remains with 5
    // bytes.
    f.disk.setListing(folder("/f"), snapshot({entry(".hidden", 5), entry("new", 7)}));
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(status(), u"1 selected, 5 bytes"_s);
    f.panel->unselectAllKeyPressed();
    EXPECT_EQ(status(), std::nullopt);
}

// The report lists the same two files as the panel, so a key that reached the wrong one would show
// in the panel's marks. The report identifies its rows by full path, the panel by name.
TEST(FilePanelSelection, WhileAReportIsShownKeysAndMasksChangeOnlyTheReportsMarks)
{
    PanelFixture f;
    f.show(folder("/r"), snapshot(entries({"a.txt", "b.log"})));
    f.panel->setCursorID(u"a.txt"_s);
    f.panel->setSelectedIDs({u"b.log"_s});
    const auto report = measuredReport(
        "/r", {reportItem("/r/a.txt", false, 8192), reportItem("/r/b.log", false, 4096)});
    f.panel->setDiskSpace(report);
    // Attached after the panel's own cursor and marks are set; from here on both must stay silent.
    const QSignalSpy cursor(f.panel.get(), &FilePanelViewModel::cursorIDChanged);
    const QSignalSpy selection(f.panel.get(), &FilePanelViewModel::selectedIDsChanged);

    f.panel->selectAllKeyPressed();
    EXPECT_EQ(sorted(report->selectedIDs()), (QStringList{u"/r/a.txt"_s, u"/r/b.log"_s}));
    f.panel->invertSelectionKeyPressed();
    EXPECT_TRUE(report->selectedIDs().isEmpty());
    f.panel->applyMask(u"*.TXT"_s, SelectionMaskMode::select);
    EXPECT_EQ(sorted(report->selectedIDs()), QStringList{u"/r/a.txt"_s});
    f.panel->applyMask(u"*.txt"_s, SelectionMaskMode::unselect);
    EXPECT_TRUE(report->selectedIDs().isEmpty());
    // Space marks a.txt and moves the report's cursor on, so Insert then marks b.log.
    report->setCursorID(u"/r/a.txt"_s);
    f.panel->spaceKeyPressed();
    f.panel->insertKeyPressed();
    EXPECT_EQ(sorted(report->selectedIDs()), (QStringList{u"/r/a.txt"_s, u"/r/b.log"_s}));
    f.panel->unselectAllKeyPressed();
    EXPECT_TRUE(report->selectedIDs().isEmpty());

    EXPECT_EQ(f.panel->cursorID(), text("a.txt"));
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"b.log"_s});
    EXPECT_EQ(cursor.count(), 0);
    EXPECT_EQ(selection.count(), 0);
    // The status line always sums up the panel's own rows.
    EXPECT_EQ(f.panel->selectionStatusText(), text("1 selected, Zero KB"));
}

} // namespace
} // namespace Bifold
