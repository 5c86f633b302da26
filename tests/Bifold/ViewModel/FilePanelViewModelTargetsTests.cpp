/*
 * Checks which files a panel offers to transfers, drags, cursor actions, the move into a new
 * folder and drops, depending on its marks, its cursor and what it is showing. The table tests
 * give a row its own fixture where possible: a listing is shown first, then marks and cursor are
 * set by row ID, then the panel's answer is compared. The drop tests work on a real TestTree,
 * since a drop also depends on where folders lie on disk. Their proposals are cached in the panel
 * until resetDropProposal, so those tests control when the reset happens.
 */
#include "PanelTestSupport.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

using namespace Testing;

// Keeps the order given. Lists compare element by element, so an expected MoveGroup built with
// this also fixes the order: the marks dir and b must come back as /f/b, then /f/dir.
QList<FileURL> urls(std::initializer_list<const char *> list)
{
    QList<FileURL> result;
    for (const char *path : list)
        result.append(fileURL(path));
    return result;
}

TEST(FilePanelTargets, TransferSourcesAreTheMarksInListingOrderElseTheCursorItem)
{
    struct Case
    {
        const char *name;
        // A set has no order of its own, so the order in `expected` can only come from the
        // listing.
        QSet<QString> marked;
        // No value means the panel has no cursor at all, which differs from a cursor on the parent
        // row, though both give no sources.
        std::optional<QString> cursor;
        QStringList expected;
    };
    const Case cases[] = {
        {"marks in listing order, not the cursor",
         {u"c"_s, u"a"_s},
         u"b"_s,
         {u"/f/a"_s, u"/f/c"_s}},
        {"a hidden mark is still a source", {u".h"_s}, u"b"_s, {u"/f/.h"_s}},
        {"nothing marked: the cursor's folder", {}, u"dir"_s, {u"/f/dir"_s}},
        {"nothing marked, cursor on the parent row", {}, u".."_s, {}},
        {"nothing marked, no cursor", {}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each row, so marks and cursor of the previous row cannot leak into this
        // one.
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({".h", "a", "b", "c", "dir/"})));
        f.panel->setSelectedIDs(c.marked);
        f.panel->setCursorID(c.cursor);
        // Marks win over the cursor: with c and a marked and the cursor on b, the answer is /f/a,
        // /f/c and b is left out. The hidden .h counts here, while a drag skips it.
        EXPECT_EQ(paths(f.panel->transferURLs()), c.expected);
    }
}

TEST(FilePanelTargets, SearchListingSourcesAreItsMarkedHitsElseTheCursorHit)
{
    PanelFixture f;
    f.show(folder("/f"), snapshot({}));
    // In a search listing the row IDs are full paths, not names, so marks and cursor below are
    // given as paths. The hit in /g shows that sources need not lie under the searched folder.
    f.panel->showSearchResults(u"*"_s,
                               {searchHit("/f/x/.hidden"), searchHit("/g/a"), searchHit("/f/b")});
    f.panel->setCursorID(u"/f/b"_s);
    EXPECT_EQ(paths(f.panel->transferURLs()), QStringList{u"/f/b"_s});
    // The cursor still stands on /f/b, yet the two marks replace it as the source, and they come
    // back in row order rather than in the order written here.
    f.panel->setSelectedIDs({u"/g/a"_s, u"/f/x/.hidden"_s});
    EXPECT_EQ(paths(f.panel->transferURLs()), (QStringList{u"/f/x/.hidden"_s, u"/g/a"_s}));
    // Without marks the answer falls back to the cursor, and the parent row is not a hit, so
    // nothing remains to transfer.
    f.panel->setSelectedIDs({});
    f.panel->setCursorID(u".."_s);
    EXPECT_TRUE(f.panel->transferURLs().isEmpty());
}

TEST(FilePanelTargets, TheVolumeListAndAReportHaveNoTransferSources)
{
    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    // Even after a select-all the volumes must not become sources for a copy or move.
    f.panel->selectAllKeyPressed();
    EXPECT_TRUE(f.panel->transferURLs().isEmpty());

    // No cursor is set by hand, so the last check of this test also relies on the default top
    // anchor leaving it on a.
    f.show(folder("/f"), snapshot(entries({"a"})));
    f.panel->setDiskSpace(measuredReport("/f", {}));
    EXPECT_TRUE(f.panel->transferURLs().isEmpty());
    // The panel keeps its rows under the report: rowWithID still finds a, and it is the drag
    // itself that yields nothing.
    EXPECT_TRUE(f.panel->dragURLs(rowWithID(*f.panel, "a")).isEmpty());
    // The cursor targets answer from the listing under the report.
    EXPECT_EQ(f.panel->cursorFileURL(), fileURL("/f/a"));
}

TEST(FilePanelTargets, CursorTargetsByLocationAndRow)
{
    struct Case
    {
        const char *name;
        bool search;
        const char *cursor;
        // Only a file has a value here; a folder under the cursor gives none, although it can be
        // renamed.
        std::optional<FileURL> file;
        // Has a value for files and folders of a shown folder, but for no row of a search listing,
        // not even a file hit.
        std::optional<QString> fileName;
        std::optional<FileURL> rename;
    };
    const Case cases[] = {
        {"a file", false, "a.txt", fileURL("/f/a.txt"), u"a.txt"_s, fileURL("/f/a.txt")},
        {"a folder", false, "dir", std::nullopt, u"dir"_s, fileURL("/f/dir")},
        {"the parent row", false, "..", std::nullopt, std::nullopt, std::nullopt},
        {"no such row", false, "gone", std::nullopt, std::nullopt, std::nullopt},
        {"a file hit", true, "/s/x.txt", fileURL("/s/x.txt"), std::nullopt, fileURL("/s/x.txt")},
        {"a folder hit", true, "/s/sub", std::nullopt, std::nullopt, fileURL("/s/sub/")},
        {"the parent row of a listing", true, "..", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        // Search results are laid over this listing. The hits lie in /s, so an answer built from
        // the shown folder /f instead of the hit itself would fail.
        f.show(folder("/f/"), snapshot(entries({"a.txt", "dir/"})));
        if (c.search)
            f.panel->showSearchResults(u"*"_s, {searchHit("/s/x.txt"), searchHit("/s/sub/", true)});
        // The ID need not match a row: with "gone" the cursor names nothing, and each of the three
        // targets must be empty.
        f.panel->setCursorID(QString::fromUtf8(c.cursor));
        EXPECT_EQ(f.panel->cursorFileURL(), c.file);
        EXPECT_EQ(f.panel->cursorFileName(), c.fileName);
        EXPECT_EQ(f.panel->cursorRenameURL(), c.rename);
    }

    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    f.panel->setCursorID(u"/"_s);
    EXPECT_EQ(f.panel->cursorFileURL(), std::nullopt);
    EXPECT_EQ(f.panel->cursorRenameURL(), std::nullopt);
    // A volume gives neither a file nor a rename target, but its row still has a URL, with the
    // trailing slash that marks a folder.
    EXPECT_EQ(f.panel->rowURL(rowWithID(*f.panel, "/media/Stick")), fileURL("/media/Stick/"));
}

TEST(FilePanelTargets, MovingToANewFolderTakesTheMarkedGroupOrOneFile)
{
    // The key works on the marks or the cursor row; the context menu on the row it was opened on.
    using Group = FilePanelViewModel::MoveGroup;
    enum class From { key, contextMenu };
    struct Case
    {
        const char *name;
        From from;
        QSet<QString> marked;
        // The cursor row for the key, the row the menu was opened on for the context menu.
        const char *row;
        std::optional<Group> expected;
    };
    // A folder moves only as part of a group: dir marked with b gives both, dir alone gives
    // nothing, while a lone file is enough. From the menu, the marks count only when the row is
    // one of them: with a and b marked, opening it on c moves c alone.
    const Case cases[] = {
        {"key: two marks",
         From::key,
         {u"dir"_s, u"b"_s},
         "a",
         Group{fileURL("/f/"), urls({"/f/b", "/f/dir"})}},
        {"key: one marked file, whatever the cursor",
         From::key,
         {u"b"_s},
         "dir",
         Group{fileURL("/f/"), urls({"/f/b"})}},
        {"key: one marked folder, even with the cursor on a file",
         From::key,
         {u"dir"_s},
         "a",
         std::nullopt},
        {"key: nothing marked, cursor on a file",
         From::key,
         {},
         "a",
         Group{fileURL("/f/"), urls({"/f/a"})}},
        {"key: nothing marked, cursor on a folder", From::key, {}, "dir", std::nullopt},
        {"key: nothing marked, cursor on the parent row", From::key, {}, "..", std::nullopt},
        {"menu: one of three marks",
         From::contextMenu,
         {u"a"_s, u"b"_s, u"dir"_s},
         "b",
         Group{fileURL("/f/"), urls({"/f/a", "/f/b", "/f/dir"})}},
        {"menu: an unmarked file beside marks",
         From::contextMenu,
         {u"a"_s, u"b"_s},
         "c",
         Group{fileURL("/f/"), urls({"/f/c"})}},
        {"menu: the only marked file",
         From::contextMenu,
         {u"c"_s},
         "c",
         Group{fileURL("/f/"), urls({"/f/c"})}},
        {"menu: an unmarked folder", From::contextMenu, {}, "dir", std::nullopt},
        {"menu: the only marked folder", From::contextMenu, {u"dir"_s}, "dir", std::nullopt},
        {"menu: the parent row", From::contextMenu, {u"a"_s, u"b"_s}, "..", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({"a", "b", "c", "dir/"})));
        f.panel->setSelectedIDs(c.marked);
        if (c.from == From::key) {
            f.panel->setCursorID(QString::fromUtf8(c.row));
            EXPECT_EQ(f.panel->moveToNewFolderKeyTarget(), c.expected);
        } else {
            // The row is passed straight in and the cursor is not set, so the answer cannot come
            // from a cursor placed on that row.
            EXPECT_EQ(f.panel->moveToNewFolderTarget(rowWithID(*f.panel, c.row)), c.expected);
        }
    }

    PanelFixture f;
    f.show(folder("/f"), snapshot({}));
    // The hits lie in two folders, and a group needs one common parent to hold the new folder.
    // /f/one/a with /f/two/b therefore gives nothing, while a and c, both in /f/one, give a group
    // whose directory is /f/one/ and not the searched /f.
    f.panel->showSearchResults(
        u"*"_s, {searchHit("/f/one/a"), searchHit("/f/two/b"), searchHit("/f/one/c")});
    f.panel->setSelectedIDs({u"/f/one/a"_s, u"/f/two/b"_s});
    EXPECT_EQ(f.panel->moveToNewFolderKeyTarget(), std::nullopt);
    f.panel->setSelectedIDs({u"/f/one/a"_s, u"/f/one/c"_s});
    EXPECT_EQ(f.panel->moveToNewFolderKeyTarget(),
              (Group{fileURL("/f/one/"), urls({"/f/one/a", "/f/one/c"})}));
}

TEST(FilePanelTargets, ADragCarriesItsRowFirstThenTheOtherVisibleMarks)
{
    struct Case
    {
        const char *name;
        QSet<QString> marked;
        const char *row;
        QStringList expected;
    };
    // With a, b, c and .h marked, dragging b gives b, a, c: the grabbed row leads, the others
    // follow in listing order, and the hidden .h stays behind. Dragging an unmarked row ignores
    // the marks.
    const Case cases[] = {
        {"a marked row among three",
         {u"a"_s, u"b"_s, u"c"_s, u".h"_s},
         "b",
         {u"/f/b"_s, u"/f/a"_s, u"/f/c"_s}},
        {"an unmarked row", {u"a"_s, u"c"_s}, "b", {u"/f/b"_s}},
        {"the parent row", {u"a"_s}, "..", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.show(folder("/f"), snapshot(entries({".h", "a", "b", "c"})));
        f.panel->setSelectedIDs(c.marked);
        EXPECT_EQ(paths(f.panel->dragURLs(rowWithID(*f.panel, c.row))), c.expected);
    }

    PanelFixture f;
    // A volume row can be the target of a drop but is not itself draggable.
    f.show(PanelLocation::volumes(), snapshot({}));
    EXPECT_TRUE(f.panel->dragURLs(rowWithID(*f.panel, "/")).isEmpty());
}

// The panel shows `one/` of a real tree; the dragged items come from `src/`.
struct DropFixture : PanelFixture
{
    // Initialised after the PanelFixture base and before the constructor body, which needs both
    // the panel and the tree's URLs.
    TestTree tree{{"one/a.txt", "one/Docs/", "two/b.txt", "src/x.txt", "src/y.txt"}};

    DropFixture() { show(PanelLocation::directory(tree.url("one")), listing()); }

    // Repeats the content of `one/` by hand, because the panel reads the scripted disk and not the
    // tree. The cache test shows the same rows for `two/`, so that row IDs stay valid after the
    // folder changes.
    static ListingSnapshot listing() { return snapshot(entries({"a.txt", "Docs/"})); }

    // Asks for a proposal as a drag over `row` would; a null `row` means the empty area below the
    // rows. The defaults describe a plain drag whose source permits both copying and moving.
    std::optional<PanelDropProposal> propose(const QList<FileURL> &dragged, const char *row,
                                             bool option = false, bool allowsCopy = true,
                                             bool allowsMove = true)
    {
        const std::optional<PanelRow> over =
            row == nullptr ? std::nullopt : std::optional<PanelRow>(rowWithID(*panel, row));
        return panel->dropProposal(dragged, over, option, allowsCopy, allowsMove);
    }
};

TEST(FilePanelTargets, ADropLandsInTheFolderUnderThePointerOrTheShownFolder)
{
    // One fixture serves the whole table, so each row calls resetDropProposal to start as a new
    // drag.
    DropFixture f;
    const QList<FileURL> x = {f.tree.url("src/x.txt")};
    struct Case
    {
        const char *name;
        const char *row;
        std::optional<FileURL> destination;
        std::optional<QString> highlight;
    };
    const Case cases[] = {
        {"over a file row", "a.txt", f.tree.url("one"), std::nullopt},
        {"over the empty area", nullptr, f.tree.url("one"), std::nullopt},
        {"over the parent row", "..", f.tree.url("one").deletingLastPathComponent(), u".."_s},
        {"over a folder row", "Docs", f.tree.url("one/Docs"), u"Docs"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.panel->resetDropProposal();
        const std::optional<PanelDropProposal> proposal = f.propose(x, c.row);
        ASSERT_EQ(proposal.has_value(), c.destination.has_value());
        if (!proposal)
            continue;
        EXPECT_EQ(proposal->destination, *c.destination);
        // The highlight is set only when a folder row takes the drop. Over a file row or the empty
        // area the shown folder takes it, and no row is marked.
        EXPECT_EQ(proposal->highlightRowID, c.highlight);
        // Both actions are permitted, so this also fixes move as the choice when the option key is
        // up.
        EXPECT_EQ(proposal->kind, PanelDragKind::move);
    }

    // Nothing is left to drop: a folder onto its own row, items onto the folder that holds them.
    f.panel->resetDropProposal();
    EXPECT_EQ(f.propose({f.tree.url("one/Docs")}, "Docs"), std::nullopt);
    EXPECT_EQ(f.propose({f.tree.url("one/a.txt")}, nullptr), std::nullopt);
    // Without a permitted action there is no proposal, even though the destination would be fine.
    // These calls need no reset between them, as each differs from the one before in its sources
    // or flags.
    EXPECT_EQ(f.propose(x, nullptr, false, false, false), std::nullopt);
    EXPECT_EQ(f.propose(x, nullptr, true)->kind, PanelDragKind::copy);
}

TEST(FilePanelTargets, SearchListingsAndTheVolumeListTakeDropsOnlyOnFolderRows)
{
    const TestTree tree({"src/x.txt", "found/"});
    PanelFixture f;
    f.show(PanelLocation::volumes(), snapshot({}));
    const QList<FileURL> x = {tree.url("src/x.txt")};
    // The volume list is not a folder, so the empty area has no destination to fall back on.
    EXPECT_EQ(f.panel->dropProposal(x, std::nullopt, false, true, true), std::nullopt);
    const auto onVolume =
        f.panel->dropProposal(x, rowWithID(*f.panel, "/media/Stick"), false, true, true);
    ASSERT_TRUE(onVolume.has_value());
    EXPECT_EQ(onVolume->destination, fileURL("/media/Stick/"));

    f.show(folder("/f"), snapshot({}));
    f.panel->showSearchResults(u"*"_s, {SearchHit{.url = tree.url("found"),
                                                  .name = u"found"_s,
                                                  .parentPath = QString::fromUtf8(tree.root()),
                                                  .isDirectory = true,
                                                  .isSymlink = false,
                                                  .size = std::nullopt,
                                                  .modified = std::nullopt}});
    f.panel->resetDropProposal();
    EXPECT_EQ(f.panel->dropProposal(x, std::nullopt, false, true, true), std::nullopt);
    // In a shown folder the parent row proposes the folder above; in a search listing it takes no
    // drop.
    EXPECT_EQ(f.panel->dropProposal(x, PanelRow::parent(), false, true, true), std::nullopt);
    // A hit's row ID is its canonical path, known only once the tree exists. The temporary byte
    // array behind constData lives until the end of the full expression, which covers the call to
    // rowWithID.
    const auto onHit = f.panel->dropProposal(
        x, rowWithID(*f.panel, tree.url("found").canonicalPath().toUtf8().constData()), false, true,
        true);
    ASSERT_TRUE(onHit.has_value());
    EXPECT_EQ(onHit->destination, tree.url("found"));
}

TEST(FilePanelTargets, TheDropProposalIsCachedByItsKeyUntilReset)
{
    struct Case
    {
        const char *name;
        // This and the next four fields are the parts of the cache key. Each changed key still
        // permits a copy or a move, so a missing proposal is never the expected answer.
        bool option;
        bool allowsCopy;
        bool allowsMove;
        const char *row;
        bool otherSource;
    };
    // The first row is the key asked for first; every other row changes one part of it.
    const Case asked = {"asked first", false, true, true, nullptr, false};
    const Case changes[] = {
        {"the option key", true, true, true, nullptr, false},
        {"copy allowed", false, false, true, nullptr, false},
        {"move allowed", false, true, false, nullptr, false},
        {"the row", false, true, true, "a.txt", false},
        {"the sources", false, true, true, nullptr, true},
    };
    for (const Case &c : changes) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        // Turns a key into a propose call. Only the file name of the source differs between keys;
        // both files lie in `src/`, so the destination does not depend on which one is asked for.
        const auto ask = [&](const Case &key) {
            const QList<FileURL> sources = {
                f.tree.url(key.otherSource ? "src/y.txt" : "src/x.txt")};
            return f.propose(sources, key.row, key.option, key.allowsCopy, key.allowsMove);
        };
        const FileURL first = f.tree.url("one");
        ASSERT_EQ(ask(asked)->destination, first);

        // The listing changes under the drag; the same key is still answered from the cache.
        f.disk.setListing(PanelLocation::directory(f.tree.url("two")), DropFixture::listing());
        // Moves the panel from `one` to `two`. From here a proposal worked out afresh names `two`,
        // and one still naming `one` can only come from the cache.
        await(f.panel->open(f.tree.url("two"), Anchor::top()));
        EXPECT_EQ(ask(asked)->destination, first);

        // One changed part is enough to miss the cache, so the answer is worked out again and
        // names the folder shown now.
        const std::optional<PanelDropProposal> changed = ask(c);
        ASSERT_TRUE(changed.has_value());
        EXPECT_EQ(changed->destination, f.tree.url("two"));

        // After the reset the original key, answered with `one` until now, must give `two` as
        // well.
        f.panel->resetDropProposal();
        EXPECT_EQ(ask(asked)->destination, f.tree.url("two"));
    }
}

// A source reached through a link to the shown folder already lies there. Its folder counts as
// written until a thread of its own has resolved it, once per drag.
TEST(FilePanelTargets, DropFoldersAreResolvedOffTheMainThreadOncePerDrag)
{
    DropFixture f;
    f.tree.makeSymlink("link-to-one", "one");
    // By its written path this file lies in `link-to-one`; once links are followed it lies in
    // `one`, the folder the panel shows.
    const QList<FileURL> throughLink = {f.tree.url("link-to-one/a.txt")};
    // Created before the first proposal, because that call starts the resolving and an earlier
    // signal would go uncounted.
    const QSignalSpy resolved(f.panel.get(), &FilePanelViewModel::dropFoldersResolved);

    // First asked: the written folder is not the shown one, so the drop is proposed.
    ASSERT_TRUE(f.propose(throughLink, nullptr).has_value());
    // The shown folder and the link's folder are resolved, one answer each.
    while (resolved.count() < 2)
        ASSERT_TRUE(QSignalSpy(f.panel.get(), &FilePanelViewModel::dropFoldersResolved).wait(5000));
    // Both folders now resolve to the same place, so the file already lies where it would land and
    // there is nothing to drop.
    EXPECT_EQ(f.propose(throughLink, nullptr), std::nullopt);
    // Asking again over another row resolves nothing new.
    EXPECT_EQ(f.propose(throughLink, "a.txt"), std::nullopt);
    EXPECT_EQ(resolved.count(), 2);

    // A new drag starts afresh from the written paths.
    f.panel->resetDropProposal();
    // The reset also drops what was resolved: the same question gets its first answer again.
    EXPECT_TRUE(f.propose(throughLink, nullptr).has_value());
}

} // namespace
} // namespace Bifold
