/*
 * Drives a panel's view model through navigation and checks its location, cursor, marks, path text
 * and disk requests. The tests mostly follow one pattern: a fixture shows a location from a
 * snapshot, the disk is given the listing for the next location before a key or row is acted on,
 * and the asynchronous call is awaited before the result is read. Comparing the request count
 * before and after an action tells whether it loaded anything. Search listings and disk space
 * reports cover a shown folder, so their tests also follow the way back to it.
 */
#include "PanelTestSupport.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

using namespace Testing;

// Going up depends on the current volume as well as the path. From /media/Stick/ the plain parent
// would be /media/, but because that folder is the root of its volume, Backspace leads to the
// volume list.
TEST(FilePanelNavigation, BackspaceGoesUpToTheParentOrTheVolumeListWithTheCursorOnWhatWasLeft)
{
    struct Case
    {
        const char *name;
        PanelLocation shown;
        // The volume the snapshot reports for the shown folder. With none, / still leads to the
        // volume list, as it has no parent folder.
        std::optional<QString> currentVolume;
        PanelLocation expected;
        const char *expectedCursor;
    };
    const Case cases[] = {
        {"a folder", folder("/home/me/Documents"), u"/"_s, folder("/home/me/"), "Documents"},
        {"a folder written with a final slash", folder("/home/me/Documents/"), u"/"_s,
         folder("/home/me/"), "Documents"},
        {"the root folder", folder("/"), u"/"_s, PanelLocation::volumes(), "/"},
        {"a volume's root folder", folder("/media/Stick/"), u"/media/Stick"_s,
         PanelLocation::volumes(), "/media/Stick"},
        {"the root without a current volume", folder("/"), std::nullopt, PanelLocation::volumes(),
         "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(c.shown, snapshot(entries({"x"}), c.currentVolume));
        // The same snapshot serves both kinds of target: its entries hold the row Documents for
        // the folder cases, and its volumes hold / and /media/Stick for the others. Row IDs carry
        // no final slash, although the slash in "Documents/" makes the entry a folder.
        f.disk.setListing(c.expected, snapshot(entries({"Documents/", "other"}), u"/"_s));
        await(f.panel->backspaceKeyPressed());
        EXPECT_EQ(f.panel->location(), c.expected);
        EXPECT_EQ(f.panel->cursorID(), text(c.expectedCursor));
    }

    // The volume list is the top level, so Backspace there must neither change the location nor
    // ask the disk for anything.
    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    const qsizetype loads = f.disk.requests().size();
    await(f.panel->backspaceKeyPressed());
    EXPECT_EQ(f.panel->location(), PanelLocation::volumes());
    EXPECT_EQ(f.disk.requests().size(), loads);
}

// Rows of a folder are identified by name and rows of a search listing by full path, so a cursor
// of one means nothing in the other. The panel has to remember the folder's cursor while the
// listing is shown.
TEST(FilePanelNavigation, ASearchListingReplacesTheFolderAndReturnsToItsCursor)
{
    struct Case
    {
        const char *name;
        std::optional<QString> cursorBefore;
        QList<SearchHit> hits;
        const char *cursorInListing;
        const char *cursorAfterReturn;
    };
    // Without hits the parent row is the only one left for the cursor. On return, a cursor that
    // was unset or whose row has vanished falls back to the first entry, a, and not to the parent
    // row.
    const Case cases[] = {
        {"with hits",
         u"b"_s,
         {searchHit("/f/sub/one.txt"), searchHit("/f/two.txt")},
         "/f/sub/one.txt",
         "b"},
        {"without hits", u"b"_s, {}, "..", "b"},
        {"without a cursor before", std::nullopt, {searchHit("/f/two.txt")}, "/f/two.txt", "a"},
        {"the cursor's row is gone on return", u"gone"_s, {}, "..", "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f/"), snapshot(entries({"a", "b", "gone"})));
        f.panel->setCursorID(c.cursorBefore);
        f.panel->setSelectedIDs({u"a"_s});
        f.panel->showSearchResults(u"*.txt"_s, c.hits);

        EXPECT_EQ(f.panel->pathText(), u"Search: *.txt in /f/"_s);
        EXPECT_EQ(f.panel->cursorID(), text(c.cursorInListing));
        // The mark on a was set in the folder and must not carry over into the listing.
        EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
        // The hits are handed over ready, so the panel is not loading even for a moment.
        EXPECT_FALSE(f.panel->isLoading());
        // A search without hits is not an empty folder, so the note stays off in the cases with no
        // hits too.
        EXPECT_FALSE(f.panel->showsEmptyFolder());

        // The folder is read again on return. The new listing lacks the row gone, which is what
        // makes the last case fall back to a.
        f.disk.setListing(folder("/f/"), snapshot(entries({"a", "b"})));
        await(f.panel->backspaceKeyPressed());
        EXPECT_EQ(f.panel->location(), folder("/f/"));
        EXPECT_EQ(f.panel->cursorID(), text(c.cursorAfterReturn));
    }
}

// A search listing needs a folder to return to. The volume list has none, and a listing already on
// show is not replaced by another.
TEST(FilePanelNavigation, SearchResultsAreTakenOnlyByAPanelThatShowsAFolder)
{
    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    // A disk space report is offered to the volume list as well; after both calls the panel still
    // shows the volumes and holds no report.
    f.panel->setDiskSpace(measuredReport("/", {}));
    f.panel->showSearchResults(u"*"_s, {searchHit("/x")});
    EXPECT_EQ(f.panel->location(), PanelLocation::volumes());
    EXPECT_EQ(f.panel->diskSpace(), nullptr);

    f.show(folder("/f"), snapshot(entries({"a"})));
    f.panel->showSearchResults(u"first"_s, {searchHit("/f/a")});
    // A copy of the location, so the comparison below is against the state before the second
    // search.
    const PanelLocation listing = f.panel->location();
    f.panel->showSearchResults(u"second"_s, {});
    EXPECT_EQ(f.panel->location(), listing);
}

// The late result must not overwrite the hits the user is looking at, yet the wish to go to /next
// is not forgotten: the next reload carries it out.
TEST(FilePanelNavigation, ALoadStartedBeforeSearchResultsIsDroppedButItsNavigationStaysPending)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"a"})));
    f.disk.setListing(folder("/next"), snapshot(entries({"n"})));
    // Holding the disk keeps the load of /next unfinished, so the search results are sure to
    // arrive in between.
    f.disk.hold(true);
    auto navigation = f.panel->open(fileURL("/next"), Anchor::top());
    f.panel->showSearchResults(u"*"_s, {searchHit("/f/a")});
    f.disk.release(0);
    // The navigation still has to finish once its load is released, even though its result is
    // dropped.
    await(std::move(navigation));
    EXPECT_TRUE(f.panel->location().isSearch());

    f.disk.hold(false);
    // Although the anchor asks to keep the position, the reload goes to the pending target /next
    // and not back to /f.
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(f.panel->location(), folder("/next"));
}

// Folders, the parent row and volumes each cause one load, while a file causes none and leaves the
// location alone.
TEST(FilePanelNavigation, OpeningARowFollowsItsKind)
{
    struct Case
    {
        const char *name;
        PanelLocation shown;
        const char *rowID;
        std::optional<PanelLocation> expected; // none: nothing is loaded
    };
    // The row's name is joined to the folder with a single slash whether or not the folder ends in
    // one: both /f and /f/ give /f/Docs. A volume's row ID is its mount path, opened here as
    // /media/Stick/.
    const Case cases[] = {
        {"a folder entry", folder("/f"), "Docs", folder("/f/Docs")},
        {"a folder entry of a folder with a final slash", folder("/f/"), "Docs", folder("/f/Docs")},
        {"a file entry", folder("/f"), "a.txt", std::nullopt},
        {"the parent row", folder("/f/g"), "..", folder("/f/")},
        {"a volume", PanelLocation::volumes(), "/media/Stick", folder("/media/Stick/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(c.shown, snapshot(entries({"Docs/", "a.txt"})));
        if (c.expected)
            f.disk.setListing(*c.expected, snapshot({}));
        // Taken after the first listing has loaded, so the difference below is due to opening the
        // row alone.
        const qsizetype loads = f.disk.requests().size();
        await(f.panel->open(rowWithID(*f.panel, c.rowID)));
        EXPECT_EQ(f.disk.requests().size(), loads + (c.expected ? 1 : 0));
        if (c.expected)
            EXPECT_EQ(f.panel->location(), *c.expected);
        else
            EXPECT_EQ(f.panel->location(), c.shown);
    }
}

// The hit lies outside the searched folder /f. Its target must therefore come from the hit's own
// path, not from joining a name to the folder.
TEST(FilePanelNavigation, AFolderHitOfASearchListingOpensWhereTheHitLies)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"a"})));
    f.panel->showSearchResults(u"d*"_s, {searchHit("/elsewhere/deep/dir", true)});
    f.disk.setListing(folder("/elsewhere/deep/dir"), snapshot({}));
    // In a search listing the cursor takes the full path of the hit.
    f.panel->setCursorID(u"/elsewhere/deep/dir"_s);
    await(f.panel->returnKeyPressed());
    EXPECT_EQ(f.panel->location(), folder("/elsewhere/deep/dir"));
}

// An unset cursor and one that names no row are both ignored, without a request to the disk.
TEST(FilePanelNavigation, ReturnOpensTheCursorRowOnlyWhenThereIsOne)
{
    PanelFixture f;
    f.show(folder("/f/g"), snapshot(entries({"a.txt"})));
    f.disk.setListing(folder("/f/"), snapshot(entries({"g/"})));
    const qsizetype loads = f.disk.requests().size();
    f.panel->setCursorID(std::nullopt);
    await(f.panel->returnKeyPressed());
    f.panel->setCursorID(u"missing"_s);
    await(f.panel->returnKeyPressed());
    EXPECT_EQ(f.disk.requests().size(), loads);

    // The parent row acts like Backspace: from /f/g it leads to /f/ with the cursor on g, the
    // folder just left.
    f.panel->setCursorID(u".."_s);
    await(f.panel->returnKeyPressed());
    EXPECT_EQ(f.panel->location(), folder("/f/"));
    EXPECT_EQ(f.panel->cursorID(), text("g"));
}

// The text shows the held path as it is: a final slash is kept, and %20 in a name stays three
// characters instead of turning into a space.
TEST(FilePanelNavigation, PathTextNamesTheLocationAsItIsHeld)
{
    struct Case
    {
        const char *name;
        PanelLocation location;
        QString expected;
    };
    // The pattern %1*.txt looks like a QString::arg placeholder. If the pattern were filled in
    // first and the folder by a second arg call, the folder would replace the %1 inside the
    // pattern.
    const Case cases[] = {
        {"folder with a final slash", folder("/home/me/"), u"/home/me/"_s},
        {"folder without", folder("/home/me/a b%20c"), u"/home/me/a b%20c"_s},
        {"volume list", PanelLocation::volumes(), u"Volumes"_s},
        {"search listing", PanelLocation::search({fileURL("/f/"), u"%1*.txt"_s, {}, {}}),
         u"Search: %1*.txt in /f/"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        // A search location is reached by showing its folder and then handing over results. The
        // folder here has to match the one in the case, since just the pattern is taken from it.
        if (c.location.isSearch()) {
            f.show(folder("/f/"), snapshot({}));
            f.panel->showSearchResults(c.location.searchListing()->pattern, {});
        } else {
            f.show(c.location, snapshot({}));
        }
        EXPECT_EQ(f.panel->pathText(), c.expected);
    }
}

// Emptiness is judged by the visible rows, so a folder holding just .h counts as empty. A folder
// that could not be read does not, because its missing entries say nothing about its content.
TEST(FilePanelNavigation, TheEmptyFolderNoteShowsOnlyForAFolderReadWithoutVisibleEntries)
{
    struct Case
    {
        const char *name;
        PanelLocation location;
        QList<DirectoryItem> items;
        std::optional<QString> error;
        bool expected;
    };
    const Case cases[] = {
        {"empty folder", folder("/f"), {}, std::nullopt, true},
        {"only hidden entries", folder("/f"), entries({".h"}), std::nullopt, true},
        {"a visible entry", folder("/f"), entries({"a"}), std::nullopt, false},
        {"unreadable folder", folder("/f"), {}, u"Permission denied"_s, false},
        {"empty volume list", PanelLocation::volumes(), {}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        ListingSnapshot listing = snapshot(c.items);
        listing.errorMessage = c.error;
        // A snapshot comes with volumes by default, so they are removed to get a volume list
        // without rows.
        if (c.location.isVolumes())
            listing.volumes.clear();
        f.show(c.location, listing);
        EXPECT_EQ(f.panel->showsEmptyFolder(), c.expected);
        EXPECT_FALSE(f.panel->showsProgress());
    }
}

// The switch filters rows already loaded. Hiding the row under the cursor moves the cursor, but a
// mark on a hidden row is kept.
TEST(FilePanelNavigation, TheHiddenFilesSwitchFiltersTheRowsAndMovesAHiddenCursor)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({".config", "a"})));
    // Attached after the first load, so it counts the two taps alone.
    const QSignalSpy hidden(f.panel.get(), &FilePanelViewModel::showsHiddenChanged);
    EXPECT_EQ(rowIDs(*f.panel), (QStringList{u".."_s, u"a"_s}));

    f.panel->showHiddenButtonTapped();
    EXPECT_EQ(rowIDs(*f.panel), (QStringList{u".."_s, u".config"_s, u"a"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("a")); // turning them on never moves the cursor
    f.panel->setCursorID(u".config"_s);
    f.panel->setSelectedIDs({u".config"_s});

    f.panel->showHiddenButtonTapped();
    EXPECT_EQ(f.panel->cursorID(), text("a"));
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u".config"_s});
    EXPECT_EQ(hidden.count(), 2);
    // The single request is the first load of /f; neither tap read the folder again.
    EXPECT_EQ(f.disk.requests().size(), 1);

    // Two taps have left hidden files off, so the next tap shows .only and the one after hides it.
    // With no other entry left, the cursor falls back to the parent row.
    f.show(folder("/g"), snapshot(entries({".only"})));
    f.panel->showHiddenButtonTapped();
    f.panel->setCursorID(u".only"_s);
    f.panel->showHiddenButtonTapped();
    EXPECT_EQ(f.panel->cursorID(), text(".."));
}

// The panel is told of a rename by the old URL and the new name. It updates its row IDs without
// reading the folder again.
TEST(FilePanelNavigation, ARenameInTheShownFolderMovesTheMarkAndTheCursor)
{
    // The panel shows the folder through a link; the rename names it by its real path.
    const TestTree tree({"real/a.txt", "real/other.txt"});
    // The link is made on the real disk so that link and real can be recognised as the same
    // folder, while the rows still come from the snapshot.
    tree.makeSymlink("link", "real");
    PanelFixture f;
    const PanelLocation shown = PanelLocation::directory(tree.url("link"));
    f.show(shown, snapshot(entries({"a.txt", "other.txt"})));
    f.panel->setCursorID(u"a.txt"_s);
    f.panel->setSelectedIDs({u"a.txt"_s, u"other.txt"_s});
    const QSignalSpy selection(f.panel.get(), &FilePanelViewModel::selectedIDsChanged);

    f.panel->retargetRename(tree.url("real/a.txt"), u"b.txt"_s);
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u"b.txt"_s, u"other.txt"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("b.txt"));
    EXPECT_EQ(f.panel->location(), shown);
    // The swap of a.txt for b.txt is announced once, not as a removal followed by an insertion.
    EXPECT_EQ(selection.count(), 1);

    // An item of another folder with the same name changes nothing.
    f.panel->retargetRename(tree.url("elsewhere/b.txt"), u"c.txt"_s);
    EXPECT_EQ(f.panel->cursorID(), text("b.txt"));
}

// Only the renamed part of the path is replaced: renaming /data to archive turns /data/project/
// into /archive/project. The longer name /data/project2 shares its beginning with the shown path
// but is another folder, so the location stays.
TEST(FilePanelNavigation, RenamingTheShownFolderOrAnAncestorRewritesTheLocation)
{
    struct Case
    {
        const char *name;
        const char *renamed;
        const char *newName;
        PanelLocation expected;
    };
    const Case cases[] = {
        {"the shown folder", "/data/project", "renamed", folder("/data/renamed")},
        {"an ancestor", "/data", "archive", folder("/archive/project")},
        {"a sibling with a longer name", "/data/project2", "x", folder("/data/project/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/data/project/"), snapshot(entries({"a"})));
        f.panel->setSelectedIDs({u"a"_s});
        f.panel->retargetRename(fileURL(c.renamed), QString::fromUtf8(c.newName));
        EXPECT_EQ(f.panel->location(), c.expected);
        // Marks and cursor in a folder are plain names, so they stay valid when the path above
        // them changes.
        EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"a"_s});
        EXPECT_EQ(f.panel->cursorID(), text("a"));
    }
}

// Here row IDs are full paths, so a renamed folder changes the hits, the marks and the cursor
// together. Matching goes by whole path parts: /data/older.txt begins with the text /data/old but
// is not inside that folder.
TEST(FilePanelNavigation, RenamingAFolderThatHoldsSearchHitsRewritesThemAndTheMarksFollow)
{
    PanelFixture f;
    f.show(folder("/data/"), snapshot({}));
    f.panel->showSearchResults(u"*"_s, {searchHit("/data/old", true), searchHit("/data/old/x.txt"),
                                        searchHit("/data/older.txt")});
    f.panel->setSelectedIDs({u"/data/old/x.txt"_s, u"/data/older.txt"_s});
    f.panel->setCursorID(u"/data/old"_s);

    f.panel->retargetRename(fileURL("/data/old"), u"new"_s);
    const SearchListing *listing = f.panel->location().searchListing();
    // Ends the test on null, since the lines below read through the pointer; the size is asserted
    // for the same reason before the hits are indexed.
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->directory, fileURL("/data/"));
    ASSERT_EQ(listing->hits.size(), 3);
    EXPECT_EQ(listing->hits[0], searchHit("/data/new", true));
    EXPECT_EQ(listing->hits[1], searchHit("/data/new/x.txt"));
    EXPECT_EQ(listing->hits[2], searchHit("/data/older.txt"));
    EXPECT_EQ(sorted(f.panel->selectedIDs()),
              (QStringList{u"/data/new/x.txt"_s, u"/data/older.txt"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("/data/new"));

    // Renaming the listing's own folder moves the folder it returns to.
    f.panel->retargetRename(fileURL("/data"), u"moved"_s);
    // The listing is fetched anew because the rename has changed the location.
    EXPECT_EQ(f.panel->location().searchListing()->directory, fileURL("/moved"));
    EXPECT_EQ(f.panel->cursorID(), text("/moved/new"));
}

// Being inside is decided by whole path parts, so /media/Stick2 is not on /media/Stick. The root
// volume contains any folder, even one on another mounted volume, but the volume list itself lies
// on none.
TEST(FilePanelNavigation, IsInsideTellsWhetherTheShownFolderLiesOnAVolume)
{
    struct Case
    {
        const char *name;
        PanelLocation location;
        VolumeItem volume;
        bool expected;
    };
    const SearchListing onStick{fileURL("/media/Stick/docs"), u"*"_s, {}, {}};
    const Case cases[] = {
        {"the volume's root", folder("/media/Stick/"), volume("/media/Stick", "S"), true},
        {"below the root", folder("/media/Stick/a/b"), volume("/media/Stick", "S"), true},
        {"a longer name beside it", folder("/media/Stick2"), volume("/media/Stick", "S"), false},
        {"the root volume holds everything", folder("/media/Stick"), volume("/", "R"), true},
        {"a search listing's folder", PanelLocation::search(onStick), volume("/media/Stick", "S"),
         true},
        {"the volume list", PanelLocation::volumes(), volume("/", "R"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        // The pointer is null for locations other than a search, which are shown directly.
        if (const SearchListing *listing = c.location.searchListing()) {
            f.show(PanelLocation::directory(listing->directory), snapshot({}));
            f.panel->showSearchResults(listing->pattern, {});
        } else {
            f.show(c.location, snapshot({}));
        }
        EXPECT_EQ(f.panel->isInside(c.volume), c.expected);
    }
}

// While a report is open, Backspace first climbs inside the report, then closes it, and only after
// that would act on the folder beneath.
TEST(FilePanelNavigation, BackspaceBelongsToAnOpenReportUntilItIsBackAtItsFirstFolder)
{
    PanelFixture f;
    f.show(folder("/r/"), snapshot(entries({"sub/", "a"})));
    f.panel->setCursorID(u"a"_s);
    // The test keeps its own handle, as the same report is given to the panel again after the
    // panel has dropped it.
    const auto report = measuredReport("/r", {reportItem("/r/sub", true, 4096)});
    f.panel->setDiskSpace(report);
    EXPECT_EQ(f.panel->pathText(), u"Disk Space: /r"_s);

    report->setCursorID(u"/r/sub"_s);
    report->openCursor();
    EXPECT_EQ(f.panel->pathText(), u"Disk Space: /r/sub"_s);
    // Counted once the report is inside /r/sub. Neither going back to /r nor closing the report
    // may read the disk.
    const qsizetype loads = f.disk.requests().size();
    await(f.panel->backspaceKeyPressed());
    EXPECT_EQ(f.panel->diskSpace(), report);
    EXPECT_EQ(report->directoryPath(), u"/r"_s);

    await(f.panel->backspaceKeyPressed());
    EXPECT_EQ(f.panel->diskSpace(), nullptr);
    EXPECT_EQ(f.panel->location(), folder("/r/"));
    // Closing the report uncovers the folder as it was left, with its own cursor still on a.
    EXPECT_EQ(f.panel->cursorID(), text("a"));
    EXPECT_EQ(f.disk.requests().size(), loads);

    // Navigation closes a report; a plain reload does not.
    f.panel->setDiskSpace(report);
    f.disk.setListing(folder("/r/"), snapshot(entries({"sub/", "a"})));
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(f.panel->diskSpace(), report);
    f.disk.setListing(folder("/r/sub"), snapshot({}));
    await(f.panel->open(fileURL("/r/sub"), Anchor::top()));
    EXPECT_EQ(f.panel->diskSpace(), nullptr);
}

} // namespace
} // namespace Bifold
