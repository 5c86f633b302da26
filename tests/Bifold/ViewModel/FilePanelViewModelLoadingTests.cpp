/*
 * Drives a FilePanelViewModel through scripted disk answers and checks which of several
 * overlapping requests wins, where the cursor lands, which marks survive and which change signals
 * go out. Tests that look at the state in the middle of a load hold the disk, start the task, and
 * then release or fail the request by its index before awaiting, because a held request does not
 * finish by itself. Tables of cases build a fresh fixture for each case. The two tables of steps
 * share one fixture, so their order matters: each step starts from the state the previous one
 * left.
 */
#include "Bifold/Support/DiskErrors.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "PanelTestSupport.h"
#include "TestSupport/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace Bifold {
namespace {

using namespace Testing;

TEST(FilePanelLoading, NewPanelShowsTheHomeFolderLoadingAndTheFirstReloadPutsTheCursorOnAnEntry)
{
    ScriptedDiskClient disk;
    FilePanelViewModel panel(disk.client());
    const PanelLocation home = PanelLocation::directory(FileURL::fromPath(testHome() + u'/'));
    EXPECT_EQ(panel.location(), home);
    EXPECT_TRUE(panel.isLoading());
    EXPECT_TRUE(panel.showsProgress());
    // The parent row is there before a listing has arrived, but the cursor stays unset until a
    // result is applied.
    EXPECT_EQ(rowIDs(panel), QStringList{QStringLiteral("..")});
    EXPECT_EQ(panel.cursorID(), std::nullopt);
    EXPECT_TRUE(panel.selectedIDs().isEmpty());
    // Construction only puts the panel in its loading state; the disk is first asked by reload().
    EXPECT_TRUE(disk.requests().isEmpty());

    disk.setListing(home, snapshot(entries({"Documents/", "notes.txt"})));
    await(panel.reload(Anchor::keep()));
    EXPECT_FALSE(panel.isLoading());
    // With no earlier cursor to keep, the anchor falls back to the first entry below "..", not to
    // ".." itself.
    EXPECT_EQ(panel.cursorID(), text("Documents"));
    EXPECT_EQ(panel.volumes(), standardVolumes());
}

TEST(FilePanelLoading, APanelMadeWithoutAClientLoadsThroughTheContainersClient)
{
    // Must come before the panel, which takes its client from the container in force when it is
    // constructed.
    const ScopedDependencies scoped(Dependencies::preview());
    FilePanelViewModel panel;
    await(panel.reload(Anchor::keep()));
    EXPECT_EQ(rowIDs(panel), (QStringList{u".."_s, u"Documents"_s, u"Notes.txt"_s}));
    EXPECT_EQ(panel.currentVolumePath(), text("/"));
}

TEST(FilePanelLoading, OnlyTheNewestOfTwoNavigationsIsAppliedWhenTheFirstAnswersLast)
{
    PanelFixture f;
    f.show(folder("/start"), snapshot(entries({"a", "b"})));
    // Gives the navigation a mark to clear, so the selection signal counted below stands for a
    // real change.
    f.panel->setSelectedIDs({QStringLiteral("a")});
    f.disk.setListing(folder("/one"), snapshot(entries({"x1"})));
    f.disk.setListing(folder("/two"), snapshot(entries({"x2"})));
    f.disk.hold(true);

    // The spies are attached after the first listing is shown, so they count only what the two
    // navigations cause.
    const QSignalSpy locationSpy(f.panel.get(), &FilePanelViewModel::locationChanged);
    const QSignalSpy selectionSpy(f.panel.get(), &FilePanelViewModel::selectedIDsChanged);
    const QSignalSpy loadingSpy(f.panel.get(), &FilePanelViewModel::isLoadingChanged);
    auto first = f.panel->open(fileURL("/one"), Anchor::top());
    auto second = f.panel->open(fileURL("/two"), Anchor::top());
    // The second navigation does not replace the first at the disk: both requests are outstanding,
    // and the panel has to tell their answers apart.
    ASSERT_EQ(f.disk.heldCount(), 2);
    // Navigation keeps the old rows on screen and never shows progress.
    EXPECT_EQ(rowIDs(*f.panel), (QStringList{u".."_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(loadingSpy.count(), 0);

    // Held requests are numbered in the order they were made, so index 1 is /two. Once it is gone,
    // /one is still index 0.
    f.disk.release(1);
    await(std::move(second));
    f.disk.release(0);
    await(std::move(first));

    EXPECT_EQ(f.panel->location(), folder("/two"));
    EXPECT_EQ(rowIDs(*f.panel), (QStringList{u".."_s, u"x2"_s}));
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    // One change, from /start to /two. Had the late answer for /one been applied as well, this
    // would be 2 and the rows would show x1.
    EXPECT_EQ(locationSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 1);
    EXPECT_EQ(loadingSpy.count(), 0);
}

TEST(FilePanelLoading, APlainReloadWhileANavigationIsPendingCarriesTheNavigationOut)
{
    PanelFixture f;
    f.show(folder("/start"), snapshot(entries({"a", "shared", "z"})));
    // "shared" exists in both folders and is not the first entry of either, so keeping the cursor
    // gives a different result from Anchor::top(), which would choose "b" in /next.
    f.panel->setCursorID(u"shared"_s);
    f.panel->setSelectedIDs({u"a"_s});
    f.disk.setListing(folder("/next"), snapshot(entries({"b", "shared"})));
    f.disk.hold(true);

    auto navigation = f.panel->open(fileURL("/next"), Anchor::top());
    auto plain = f.panel->reload(Anchor::keep());
    ASSERT_EQ(f.disk.heldCount(), 2);
    // The reload named no location, yet it asks for /next and not for the /start still on screen.
    // Otherwise a refresh during a navigation would cancel the user's move.
    EXPECT_EQ(f.disk.heldLocation(1), folder("/next"));

    f.disk.release(1);
    await(std::move(plain));
    EXPECT_EQ(f.panel->location(), folder("/next"));
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    EXPECT_EQ(f.panel->cursorID(), text("shared")); // the reload's own anchor

    f.disk.release(0);
    await(std::move(navigation));
    // The superseded navigation finishes without effect; its top anchor would have moved the
    // cursor to "b".
    EXPECT_EQ(f.panel->cursorID(), text("shared"));

    // The navigation is over: the next plain reload loads the shown folder and keeps marks.
    f.disk.hold(false);
    f.panel->setSelectedIDs({u"b"_s});
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(f.disk.requests().last(), folder("/next"));
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"b"_s});
}

// Checks that cancellation is neither a result nor a failure: location, rows and loading state
// stay as they were. Whether the target is forgotten shows only in a following plain reload, so
// each case ends with one.
TEST(FilePanelLoading, ACancelledLoadChangesNothingAndForgetsThePendingNavigationOnlyWhenNewest)
{
    struct Case
    {
        const char *name;
        bool cancelledByCaller; // else the client reports the cancellation itself
        // When false, a plain reload is started after the navigation and supersedes it before the
        // cancellation arrives.
        bool newest;
    };
    const Case cases[] = {
        {"caller cancels the newest request", true, true},
        {"client reports cancellation of the newest request", false, true},
        {"client reports cancellation of a superseded request", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/start"), snapshot(entries({"a"})));
        // "a" exists in both folders, so only a navigation still pending clears its mark.
        f.panel->setSelectedIDs({u"a"_s});
        f.disk.setListing(folder("/next"), snapshot(entries({"a", "b"})));
        f.disk.hold(true);
        // Created anew for each case, because a stop source cannot be reset once stop has been
        // requested.
        std::stop_source stop;
        const QSignalSpy locationSpy(f.panel.get(), &FilePanelViewModel::locationChanged);
        const QSignalSpy loadingSpy(f.panel.get(), &FilePanelViewModel::isLoadingChanged);

        // Calls reload() with a target instead of open(), so that a stop token can be passed
        // along.
        auto navigation =
            f.panel->reload(Anchor::top(), folder("/next"),
                            c.cancelledByCaller ? stop.get_token() : std::stop_token());
        std::optional<QCoro::Task<>> newer;
        if (!c.newest)
            newer.emplace(f.panel->reload(Anchor::keep()));
        if (c.cancelledByCaller) {
            stop.request_stop();
            // The caller's stop request has to reach the token the client was given, so the disk
            // can give up its work.
            EXPECT_TRUE(f.disk.heldStopToken(0).stop_requested());
            // The disk still answers with the normal listing here, so the panel itself must
            // discard a result whose caller has already cancelled.
            f.disk.release(0);
        } else {
            // The caller's token is not stopped in these cases; the exception type alone has to
            // mark the outcome as a cancellation and not as an error to display.
            f.disk.fail(0, std::make_exception_ptr(OperationCancelled()));
        }
        await(std::move(navigation));
        EXPECT_EQ(f.panel->location(), folder("/start"));
        EXPECT_EQ(rowIDs(*f.panel), (QStringList{u".."_s, u"a"_s}));
        EXPECT_EQ(locationSpy.count(), 0);
        EXPECT_EQ(loadingSpy.count(), 0);

        // A plain reload goes to the pending navigation only while it is remembered.
        if (newer) {
            // Failing the navigation removed it from the held requests, so the newer reload has
            // moved from index 1 to index 0.
            f.disk.release(0);
            await(std::move(*newer));
        } else {
            f.disk.hold(false);
            await(f.panel->reload(Anchor::keep()));
        }
        // If the newest request was cancelled, the target is forgotten, so the reload reads /start
        // and the mark on "a" survives. If a superseded one was cancelled, the target must stay:
        // the newer reload lands in /next and clears the mark, although "a" exists there too.
        EXPECT_EQ(f.panel->location(), c.newest ? folder("/start") : folder("/next"));
        EXPECT_EQ(f.panel->selectedIDs().isEmpty(), !c.newest);
    }
}

TEST(FilePanelLoading, AFailedLoadMovesToItsTargetAndShowsTheErrorsDescription)
{
    PanelFixture f;
    f.show(folder("/start"), snapshot(entries({"a", "b"})));
    f.panel->setSelectedIDs({u"a"_s});
    f.disk.hold(true);

    // No listing is set for /broken, because the request is answered by the exception passed to
    // fail().
    auto navigation = f.panel->open(fileURL("/broken"), Anchor::top());
    f.disk.fail(0, std::make_exception_ptr(DiskActionError(u"The disk went away."_s)));
    await(std::move(navigation));

    // A failure still completes the navigation. The error then belongs to the folder shown beside
    // it, and the rows of /start are dropped so they cannot be taken for the contents of /broken.
    EXPECT_EQ(f.panel->location(), folder("/broken"));
    EXPECT_EQ(f.panel->errorMessage(), text("The disk went away."));
    EXPECT_FALSE(f.panel->isLoading());
    EXPECT_EQ(rowIDs(*f.panel), QStringList{u".."_s});
    EXPECT_EQ(f.panel->cursorID(), text(".."));
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    // A failed load brings no volumes of its own, so the ones from the last good listing are kept.
    EXPECT_EQ(f.panel->volumes(), standardVolumes());
    // Only ".." is left, as in an empty folder, but the error must not be presented as one.
    EXPECT_FALSE(f.panel->showsEmptyFolder());
}

// Progress depends on the visible rows: a folder holding only ".hidden" counts as empty while
// hidden files are not shown. A navigation keeps the old view even when that view is empty.
TEST(FilePanelLoading, OnlyAPlainReloadOfAnEmptyListingShowsProgressBeforeItsResult)
{
    struct Case
    {
        const char *name;
        QList<DirectoryItem> shown;
        bool navigates;
        bool showsProgress;
    };
    const Case cases[] = {
        {"plain reload of an empty folder", {}, false, true},
        {"plain reload of a folder with only hidden entries", entries({".hidden"}), false, true},
        {"plain reload of a listed folder", entries({"a"}), false, false},
        {"navigation away from an empty folder", {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        ListingSnapshot unreadable = snapshot(c.shown);
        // A listing can carry an error message along with its entries. It is set here so the test
        // can see at which moment the message disappears.
        unreadable.errorMessage = u"Permission denied"_s;
        f.show(folder("/start"), unreadable);
        f.disk.setListing(folder("/other"), snapshot({}));
        f.disk.hold(true);

        auto task = c.navigates ? f.panel->open(fileURL("/other"), Anchor::top())
                                : f.panel->reload(Anchor::keep());
        EXPECT_EQ(f.panel->isLoading(), c.showsProgress);
        EXPECT_EQ(f.panel->showsProgress(), c.showsProgress);
        // The old error is cleared at once only when progress takes its place; otherwise it stays
        // up with the old rows until the result arrives.
        EXPECT_EQ(f.panel->errorMessage().has_value(), !c.showsProgress);
        // Swapped while the request is held: the reload cases can end without an error only
        // because the answer is looked up at release.
        f.disk.setListing(folder("/start"), snapshot(c.shown));
        f.disk.release(0);
        await(std::move(task));
        EXPECT_FALSE(f.panel->isLoading());
        EXPECT_EQ(f.panel->errorMessage(), std::nullopt);
    }
}

TEST(FilePanelLoading, ChangeSignalsFireOnlyOnRealChangeExceptTheAlwaysAnnouncedOnes)
{
    PanelFixture f;
    f.show(folder("/start"), snapshot(entries({"a", "b"})));
    f.panel->setSelectedIDs({u"a"_s});
    f.panel->setCursorID(u"b"_s);

    const QSignalSpy location(f.panel.get(), &FilePanelViewModel::locationChanged);
    const QSignalSpy volumes(f.panel.get(), &FilePanelViewModel::volumesChanged);
    const QSignalSpy cursor(f.panel.get(), &FilePanelViewModel::cursorIDChanged);
    const QSignalSpy selection(f.panel.get(), &FilePanelViewModel::selectedIDsChanged);
    const QSignalSpy loading(f.panel.get(), &FilePanelViewModel::isLoadingChanged);
    const QSignalSpy error(f.panel.get(), &FilePanelViewModel::errorMessageChanged);
    const QSignalSpy volumePath(f.panel.get(), &FilePanelViewModel::currentVolumePathChanged);
    const QSignalSpy diskSpace(f.panel.get(), &FilePanelViewModel::diskSpaceChanged);

    // The same listing again: only the pruned marks are announced.
    await(f.panel->reload(Anchor::keep()));
    // Both setters get the value already held, so neither may add to the counts.
    f.panel->setCursorID(u"b"_s);
    f.panel->setSelectedIDs({u"a"_s});
    EXPECT_EQ(location.count(), 0);
    EXPECT_EQ(volumes.count(), 0);
    EXPECT_EQ(cursor.count(), 0);
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(error.count(), 0);
    EXPECT_EQ(volumePath.count(), 0);
    // The single signal comes from the reload, which announces the marks even though "a" survived
    // the pruning.
    EXPECT_EQ(selection.count(), 1);

    // The disk space setter does not compare with the old value, so passing null twice gives two
    // signals.
    f.panel->setDiskSpace(nullptr);
    f.panel->setDiskSpace(nullptr);
    EXPECT_EQ(diskSpace.count(), 2);

    // Changes three things at once: "a" disappears, the current volume path becomes "/", and one
    // volume is removed.
    ListingSnapshot changed = snapshot(entries({"b"}), u"/"_s);
    changed.volumes.removeLast();
    f.disk.setListing(folder("/start"), changed);
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(volumes.count(), 1);
    EXPECT_EQ(volumePath.count(), 1);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_TRUE(f.panel->selectedIDs().isEmpty());
    // "b" moves up from row 2 to row 1, but the cursor is an ID and not an index, so nothing is
    // announced.
    EXPECT_EQ(cursor.count(), 0);
}

// Appends "rows" and "cursor" to announced as the panel announces each.
void recordAnnouncements(FilePanelViewModel &panel, QStringList &announced)
{
    // The panel is also the context object, so both connections last as long as it does. The list
    // is captured by reference, which lets a caller clear it to start a new record.
    QObject::connect(&panel, &FilePanelViewModel::rowsChanged, &panel,
                     [&announced] { announced.append(u"rows"_s); });
    QObject::connect(&panel, &FilePanelViewModel::cursorIDChanged, &panel,
                     [&announced] { announced.append(u"cursor"_s); });
}

// The order inside each expected list matters: a listener told of the new cursor must already find
// its row. An empty list means the step may announce nothing at all.
TEST(FilePanelLoading, RowsAreAnnouncedWhenTheyChangeAndBeforeTheCursorMovesIntoThem)
{
    PanelFixture f;
    QStringList announced;
    recordAnnouncements(*f.panel, announced);

    struct Step
    {
        const char *name;
        std::function<void()> run;
        QStringList expectedRows;
        QStringList expectedAnnouncements;
    };
    const Step steps[] = {
        {"a listing is applied",
         [&] { f.show(folder("/f"), snapshot(entries({"a", ".h", "b"}))); },
         {u".."_s, u"a"_s, u"b"_s},
         {u"rows"_s, u"cursor"_s}},
        {"the same listing again",
         [&] { await(f.panel->reload(Anchor::keep())); },
         {u".."_s, u"a"_s, u"b"_s},
         {}},
        {"hidden files are shown",
         [&] { f.panel->showHiddenButtonTapped(); },
         {u".."_s, u"a"_s, u".h"_s, u"b"_s},
         {u"rows"_s}},
        {"hidden files are hidden under the cursor",
         [&] {
             f.panel->setCursorID(u".h"_s);
             // Placing the cursor on ".h" is announced too; clearing the list leaves only what
             // hiding the files causes.
             announced.clear();
             f.panel->showHiddenButtonTapped();
         },
         {u".."_s, u"a"_s, u"b"_s},
         {u"rows"_s, u"cursor"_s}},
        {"a load fails",
         [&] {
             f.disk.hold(true);
             auto reload = f.panel->reload(Anchor::keep());
             f.disk.fail(0, std::make_exception_ptr(DiskActionError(u"Gone."_s)));
             await(std::move(reload));
             f.disk.hold(false);
         },
         {u".."_s},
         {u"rows"_s, u"cursor"_s}},
        {"search results are shown",
         [&] { f.panel->showSearchResults(u"*"_s, {searchHit("/f/x"), searchHit("/f/y")}); },
         {u".."_s, u"/f/x"_s, u"/f/y"_s},
         {u"rows"_s, u"cursor"_s}},
        {"the hits are refreshed",
         [&] {
             // Drops the hit under the cursor, so the cursor has to move to /f/y and is announced
             // after the rows.
             f.disk.setRefreshRule([](const SearchHit &hit) { return hit.name != u"x"; });
             await(f.panel->reload(Anchor::keep()));
         },
         {u".."_s, u"/f/y"_s},
         {u"rows"_s, u"cursor"_s}},
        {"a hit is renamed",
         [&] { f.panel->retargetRename(fileURL("/f/y"), u"z"_s); },
         {u".."_s, u"/f/z"_s},
         {u"rows"_s, u"cursor"_s}},
        {"the volume list is opened",
         [&] { f.show(PanelLocation::volumes(), snapshot({})); },
         {u"/"_s, u"/media/Stick"_s},
         {u"rows"_s, u"cursor"_s}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        announced.clear();
        step.run();
        EXPECT_EQ(rowIDs(*f.panel), step.expectedRows);
        EXPECT_EQ(announced, step.expectedAnnouncements);
        // The lookup from ID to row must be rebuilt with the rows, or it would return positions
        // from the previous listing.
        for (qsizetype i = 0; i < f.panel->rows().size(); ++i)
            EXPECT_EQ(f.panel->rowIndex(f.panel->rows().at(i).id), i);
    }
    EXPECT_EQ(f.panel->rowIndex(u"/f/z"_s), std::nullopt);
}

TEST(FilePanelLoading, ABigListingKeepsTheRulesOfASmallOne)
{
    // Big enough to have its rows derived, and the rows it replaces freed, off the main thread.
    constexpr int count = 5000;
    // Padding to four digits makes name order equal number order: f0009 comes before f0010. It is
    // enough for the highest number, 4999.
    const auto name = [](int i) { return u"f%1"_s.arg(i, 4, 10, QChar(u'0')); };
    // The entries in the order the disk gives them, ".hidden" among them; `removed` left out.
    const auto bigListing = [&](int removed) {
        QList<DirectoryItem> items;
        for (int i = 0; i < count; ++i) {
            // Places ".hidden" between f0009 and f0010, where expectedRows puts it as well.
            // Passing -1 as removed matches no index and leaves the listing complete.
            if (i == 10)
                items.append(entry(".hidden"));
            if (i != removed)
                items.append(DirectoryItem{.name = name(i),
                                           .isDirectory = false,
                                           .isSymlink = false,
                                           .size = i,
                                           .modified = std::nullopt});
        }
        return snapshot(items);
    };
    const auto expectedRows = [&](int removed, bool showsHidden) {
        QStringList ids{u".."_s};
        for (int i = 0; i < count; ++i) {
            if (i == 10 && showsHidden)
                ids.append(u".hidden"_s);
            if (i != removed)
                ids.append(name(i));
        }
        return ids;
    };
    QList<SearchHit> hits;
    for (int i = 0; i < count; ++i)
        hits.append(searchHit(QByteArray("/f/h" + QByteArray::number(i)).constData()));

    PanelFixture f;
    QStringList announced;
    recordAnnouncements(*f.panel, announced);
    struct Step
    {
        const char *name;
        std::function<void()> run;
        QStringList expectedRows;
        QStringList expectedAnnouncements;
        std::optional<QString> expectedCursor;
        QStringList expectedMarks;
    };
    const Step steps[] = {
        {"the listing is applied",
         [&] { f.show(folder("/f"), bigListing(-1)); },
         expectedRows(-1, false),
         {u"rows"_s, u"cursor"_s},
         name(0),
         {}},
        {"the same listing again",
         [&] {
             f.panel->setCursorID(name(100));
             // "gone" is in no listing and has to be pruned, while ".hidden" is kept although it
             // has no visible row.
             f.panel->setSelectedIDs({u".hidden"_s, name(7), name(100), u"gone"_s});
             announced.clear();
             await(f.panel->reload(Anchor::keep()));
         },
         expectedRows(-1, false),
         {},
         name(100),
         {u".hidden"_s, name(7), name(100)}},
        {"the cursor's entry is removed",
         [&] {
             // With ".." at row 0, f0100 is at row 101. After its removal f0101 takes that row and
             // gets the cursor, and the mark on f0100 goes with its entry.
             f.disk.setListing(folder("/f"), bigListing(100));
             await(f.panel->refreshAfterRemoval());
         },
         expectedRows(100, false),
         {u"rows"_s, u"cursor"_s},
         name(101),
         {u".hidden"_s, name(7)}},
        {"hidden files are shown",
         [&] { f.panel->showHiddenButtonTapped(); },
         expectedRows(100, true),
         {u"rows"_s},
         name(101),
         {u".hidden"_s, name(7)}},
        {"the listing is read again with hidden files shown",
         [&] { await(f.panel->reload(Anchor::keep())); },
         expectedRows(100, true),
         {},
         name(101),
         {u".hidden"_s, name(7)}},
        {"search hits are refreshed",
         [&] {
             f.panel->showSearchResults(u"*"_s, hits);
             f.panel->setSelectedIDs({u"/f/h1"_s, u"/f/h2"_s});
             // The cursor is on h0, so dropping h1 changes the rows and the marks but leaves the
             // cursor unannounced.
             f.disk.setRefreshRule([](const SearchHit &hit) { return hit.name != u"h1"; });
             announced.clear();
             await(f.panel->reload(Anchor::keep()));
         },
         [&] {
             // Hits keep the order they were given in, so h2 stays ahead of h10 although the
             // numbers are not padded.
             QStringList ids{u".."_s};
             for (const SearchHit &hit : hits) {
                 if (hit.name != u"h1")
                     ids.append(hit.id());
             }
             return ids;
         }(),
         {u"rows"_s},
         u"/f/h0"_s,
         {u"/f/h2"_s}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        announced.clear();
        step.run();
        EXPECT_EQ(rowIDs(*f.panel), step.expectedRows);
        EXPECT_EQ(announced, step.expectedAnnouncements);
        EXPECT_EQ(f.panel->cursorID(), step.expectedCursor);
        EXPECT_EQ(sorted(f.panel->selectedIDs()), step.expectedMarks);
        // ASSERT stops at the first mismatch; one shifted index could otherwise report thousands
        // of failures.
        for (qsizetype i = 0; i < f.panel->rows().size(); ++i)
            ASSERT_EQ(f.panel->rowIndex(f.panel->rows().at(i).id), i);
    }
    EXPECT_EQ(f.panel->rowIndex(u"/f/h1"_s), std::nullopt);
}

// The last fallback is the same for the anchors tried here: the first visible entry, or ".." if
// there is none. They differ in what comes before it. An absent id goes straight there, while an
// absent preferred row first tries the current cursor.
TEST(FilePanelLoading, AnchorsPlaceTheCursorWithTheirFallbacks)
{
    struct Case
    {
        const char *name;
        QList<DirectoryItem> after;
        Anchor anchor;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"keep on a surviving row", entries({"a", "cur"}), Anchor::keep(), u"cur"_s},
        {"keep on a vanished row", entries({"a", "b"}), Anchor::keep(), u"a"_s},
        {"keep in a folder that became empty", {}, Anchor::keep(), u".."_s},
        {"keep with only hidden entries left", entries({".h"}), Anchor::keep(), u".."_s},
        {"id present", entries({"a", "cur", "new"}), Anchor::id(u"new"_s), u"new"_s},
        {"id absent ignores the cursor", entries({"a", "cur"}), Anchor::id(u"gone"_s), u"a"_s},
        {"preferred present", entries({"a", "cur", "new"}), Anchor::preferred(u"new"_s), u"new"_s},
        {"preferred absent keeps the cursor", entries({"a", "cur"}), Anchor::preferred(u"x"_s),
         u"cur"_s},
        {"preferred and cursor absent", entries({"a"}), Anchor::preferred(u"x"_s), u"a"_s},
        {"top", entries({"a", "cur"}), Anchor::top(), u"a"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({"a", "cur"})));
        // "cur" is the second entry, so a kept cursor can be told from one that fell back to "a".
        f.panel->setCursorID(u"cur"_s);
        f.disk.setListing(folder("/f"), snapshot(c.after));
        await(f.panel->reload(c.anchor));
        EXPECT_EQ(f.panel->cursorID(), c.expected);
    }
}

TEST(FilePanelLoading, TheVolumeListHasNoParentRowAndFallsBackToItsFirstVolume)
{
    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    EXPECT_EQ(rowIDs(*f.panel), (QStringList{u"/"_s, u"/media/Stick"_s}));
    EXPECT_EQ(f.panel->cursorID(), text("/"));

    ListingSnapshot none = snapshot({});
    // The rows of this location come from the snapshot's volumes and not from its entries, so this
    // is what empties the list.
    none.volumes.clear();
    f.disk.setListing(PanelLocation::volumes(), none);
    await(f.panel->reload(Anchor::keep()));
    EXPECT_TRUE(f.panel->rows().isEmpty());
    // Without a parent row there is nothing left to fall back on, so the cursor becomes unset.
    EXPECT_EQ(f.panel->cursorID(), std::nullopt);
    EXPECT_FALSE(f.panel->showsEmptyFolder());
}

// From the rows "..", a, b, c with the cursor on b, removing b selects c, the row that followed
// it. If c is gone too, the cursor goes up to a, and then to "..". A surviving cursor row wins
// over its position, and a cursor without a row falls back to the first entry.
TEST(FilePanelLoading, RefreshAfterRemovalPutsTheCursorBesideTheRemovedRows)
{
    struct Case
    {
        const char *name;
        std::optional<QString> cursor;
        QList<DirectoryItem> after;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"the cursor row removed", u"b"_s, entries({"a", "c"}), u"c"_s},
        {"the cursor row and all below removed", u"b"_s, entries({"a"}), u"a"_s},
        {"every entry removed", u"b"_s, {}, u".."_s},
        {"the cursor row survives", u"b"_s, entries({"b", "c"}), u"b"_s},
        {"no cursor before", std::nullopt, entries({"c"}), u"c"_s},
        {"a cursor that was on no row", u"elsewhere"_s, entries({"a", "c"}), u"a"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({"a", "b", "c"})));
        f.panel->setCursorID(c.cursor);
        f.disk.setListing(folder("/f"), snapshot(c.after));
        await(f.panel->refreshAfterRemoval());
        EXPECT_EQ(f.panel->cursorID(), c.expected);
    }
}

TEST(FilePanelLoading, MarksArePrunedAgainstTheWholeListingHiddenEntriesIncluded)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({".hidden", "gone", "kept"})));
    // ".." can be marked through the setter, but it is no entry of the listing, so the reload
    // drops it along with "gone".
    f.panel->setSelectedIDs({u".hidden"_s, u"gone"_s, u"kept"_s, u".."_s});
    // The test proves something only while ".hidden" has no row; pruning against visible rows
    // would then lose its mark.
    ASSERT_FALSE(f.panel->showsHidden());

    f.disk.setListing(folder("/f"), snapshot(entries({".hidden", "kept"})));
    await(f.panel->reload(Anchor::keep()));
    EXPECT_EQ(sorted(f.panel->selectedIDs()), (QStringList{u".hidden"_s, u"kept"_s}));
}

TEST(FilePanelLoading, ASearchRefreshDropsVanishedHitsAndKeepsTheListingsOtherFields)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot(entries({"a", "b"})));
    // The cursor at the moment the results are shown is stored as returnCursorID, and the refresh
    // must carry it over.
    f.panel->setCursorID(u"b"_s);
    f.panel->showSearchResults(u"*.txt"_s, {searchHit("/f/one.txt"), searchHit("/f/sub/two.txt")});
    f.panel->setSelectedIDs({u"/f/one.txt"_s, u"/f/sub/two.txt"_s});
    f.panel->setCursorID(u"/f/sub/two.txt"_s);
    // Copied, so that the comparison does not depend on the listing the reload replaces.
    const SearchListing before = *f.panel->location().searchListing();

    f.disk.setRefreshRule([](const SearchHit &hit) { return hit.name != u"two.txt"; });
    await(f.panel->reload(Anchor::keep()));

    const SearchListing *after = f.panel->location().searchListing();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->directory, before.directory);
    EXPECT_EQ(after->pattern, before.pattern);
    EXPECT_EQ(after->returnCursorID, text("b"));
    EXPECT_EQ(after->hits, QList<SearchHit>{searchHit("/f/one.txt")});
    EXPECT_EQ(sorted(f.panel->selectedIDs()), QStringList{u"/f/one.txt"_s});
    // The cursor was on the vanished hit and falls back to the first remaining one, not to "..".
    EXPECT_EQ(f.panel->cursorID(), text("/f/one.txt"));
    EXPECT_FALSE(f.panel->isLoading());
}

TEST(FilePanelLoading, APanelDestroyedWhileAReloadIsSuspendedIsNeverTouchedAgain)
{
    ScriptedDiskClient disk;
    disk.setListing(folder("/f"), snapshot(entries({"a"})));
    disk.hold(true);
    auto panel = std::make_unique<FilePanelViewModel>(disk.client());
    auto navigation = panel->open(fileURL("/f"), Anchor::top());
    auto plain = panel->reload(Anchor::keep());
    ASSERT_EQ(disk.heldCount(), 2);
    // A stop token shares ownership of its state, so this copy can still be queried after the
    // panel is destroyed.
    const std::stop_token stop = disk.heldStopToken(0);
    panel.reset();
    EXPECT_TRUE(stop.stop_requested());

    // The disk was declared before the panel and outlives it, so it can still answer. Both
    // coroutines then resume without their panel and must finish without using it, in either
    // order, or the awaits below would not return cleanly.
    disk.release(1);
    disk.release(0);
    await(std::move(plain));
    await(std::move(navigation));
}

} // namespace
} // namespace Bifold
