/*
 * Runs the path rules of PanelListing over tables of cases: what a stored path becomes after a
 * rename, whether a path lies on a volume, which dropped items can go to a folder, whether a drag
 * copies or moves, and where links lead. A loop feeds every row to the function under test and
 * compares the result, printing the row on a mismatch and going on with the next. The tests that
 * depend on links first build a small tree on the disk and derive both input and expectation from
 * its root; the other tables use made-up absolute paths.
 */
#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "TestSupport/TestTree.h"

#include <gtest/gtest.h>

#include <optional>

namespace Bifold {
namespace {

using Testing::TestTree;

FileURL url(const QString &path)
{
    return FileURL::fromPath(path);
}

QString text(const char *path)
{
    return QString::fromUtf8(path);
}

TEST(PathRules, PathAfterRename)
{
    struct Case
    {
        const char *stored;
        const char *oldPath;
        const char *newPath;
        // Empty means that the rename does not concern the stored path, which differs from a
        // result equal to the stored path.
        std::optional<const char *> expected;
    };
    // A path is rewritten when it is the old path or continues it after a slash.
    // "/Users/a/Old/x/y" leaves the tail "/x/y", which is put behind "/Users/a/New".
    // "/Users/a/Older" begins with the same letters but in another component, and "/Users/a" lies
    // above the renamed folder, so both give no result.
    const Case cases[] = {
        {"/Users/a/Old", "/Users/a/Old", "/Users/a/New", "/Users/a/New"},
        {"/Users/a/Old/x/y", "/Users/a/Old", "/Users/a/New", "/Users/a/New/x/y"},
        {"/Users/a/Older", "/Users/a/Old", "/Users/a/New", std::nullopt},
        {"/Users/a", "/Users/a/Old", "/Users/a/New", std::nullopt},
        {"/a/bb", "/a/b", "/a/c", std::nullopt},
        // The rename's URLs are compared in canonical form, whatever their spelling.
        {"/a/b/x", "/a/./b/", "/a/c/", "/a/c/x"},
        {"/a/b", "/a/b/../b", "/a/c", "/a/c"},
        // A rename of the root rewrites only the root itself.
        {"/", "/", "/x", "/x"},
        {"/a", "/", "/x", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QString> result = PanelListing::pathAfterRename(
            text(c.stored), url(text(c.oldPath)), url(text(c.newPath)));
        // The expected text is turned into a QString so that contents are compared; an optional of
        // const char * would compare addresses. Naming the optional type in one branch lets the
        // other be a bare nullopt.
        const std::optional<QString> expected =
            c.expected ? std::optional<QString>(text(*c.expected)) : std::nullopt;
        EXPECT_EQ(result, expected) << c.stored << " " << c.oldPath << " -> " << c.newPath;
    }
}

// A favorite stored with its links resolved still follows a rename made through a link, after
// the old name is gone from the disk.
TEST(PathRules, PathAfterRenameThroughALink)
{
    // The tree shows the disk after the rename: "real/New" exists and "real/Old" does not.
    // Resolving "link/Old" must therefore follow the link and still keep a last component that is
    // missing.
    const TestTree tree({"real/New/x/"});
    tree.makeSymlink("link", "real");
    const QString real = QString::fromUtf8(tree.path("real"));
    const FileURL oldURL = tree.url("link/Old");
    const FileURL newURL = tree.url("link/New");

    // The stored path names the real folder while the rename names the link. The answer stays in
    // the stored path's spelling, under "real".
    EXPECT_EQ(PanelListing::pathAfterRename(real + QStringLiteral("/Old/x"), oldURL, newURL),
              real + QStringLiteral("/New/x"));
    EXPECT_EQ(PanelListing::pathAfterRename(real + QStringLiteral("/Old"), oldURL, newURL),
              real + QStringLiteral("/New"));
    // A path stored through the link matches as written and keeps the link in its result, instead
    // of being switched to the real folder.
    EXPECT_EQ(PanelListing::pathAfterRename(oldURL.path() + QStringLiteral("/x"), oldURL, newURL),
              newURL.path() + QStringLiteral("/x"));
    // The component boundary must also hold after links are resolved, so "Older" is not taken for
    // "Old".
    EXPECT_EQ(PanelListing::pathAfterRename(real + QStringLiteral("/Older"), oldURL, newURL),
              std::nullopt);
}

TEST(PathRules, IsInsideVolume)
{
    struct Case
    {
        const char *path;
        const char *volume;
        bool inside;
    };
    // The volume's own path counts as inside. "/Volumes/Disk2" shows that a shared prefix is not
    // enough, and "/Volumes/Disk/../Other" that dots are removed first, leaving "/Volumes/Other".
    // The root needs its own rows because adding a slash to "/" would give "//", which no ordinary
    // path starts with.
    const Case cases[] = {
        {"/Volumes/Disk", "/Volumes/Disk", true},
        {"/Volumes/Disk/", "/Volumes/Disk", true},
        {"/Volumes/Disk/a", "/Volumes/Disk", true},
        {"/Volumes/Disk2", "/Volumes/Disk", false},
        {"/Volumes", "/Volumes/Disk", false},
        {"/Volumes/Disk/../Other", "/Volumes/Disk", false},
        {"/", "/", true},
        {"/anything/at/all", "/", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelListing::isInsideVolume(url(text(c.path)), text(c.volume)), c.inside)
            << c.path << " on " << c.volume;
}

TEST(PathRules, DropSources)
{
    const TestTree tree({"a/sub/deep/", "a/file.txt", "b/", "c.txt"});
    tree.makeSymlink("link-to-a", "a");
    tree.makeSymlink("link-to-b", "b");
    struct Case
    {
        const char *name;
        QList<const char *> sources;
        const char *destination;
        QList<const char *> kept;
    };
    // A source is dropped when it already lies directly in the destination, or when the
    // destination is the source or lies below it. Dropping "a" and "b" on "a/sub/deep" thus keeps
    // only "b". An empty destination is the tree's root. A link counts as an entry of its own:
    // "link-to-b" lies in the root and may go into "b", though it leads there. Folders on the way
    // to a source or destination are followed, so "link-to-a/file.txt" already lies in "a".
    const Case cases[] = {
        {"other folder keeps order",
         {"c.txt", "a/file.txt", "a"},
         "b",
         {"c.txt", "a/file.txt", "a"}},
        {"folder onto itself", {"a", "c.txt"}, "a/", {"c.txt"}},
        {"folder into its subfolder", {"a", "b"}, "a/sub/deep", {"b"}},
        {"sibling sharing a prefix", {"a"}, "a-other", {"a"}},
        {"already in the destination", {"a/file.txt", "c.txt"}, "a", {"c.txt"}},
        {"destination through a link", {"a/file.txt", "c.txt"}, "link-to-a", {"c.txt"}},
        {"source through a link", {"link-to-a/file.txt", "c.txt"}, "a", {"c.txt"}},
        {"link itself lies in the destination", {"link-to-b"}, "", {}},
        {"link to the destination may go in", {"link-to-b"}, "b", {"link-to-b"}},
        {"source written with dot-dot lies where it leads", {"a/sub/..", "b/."}, "", {}},
        {"source written with dot-dot may go elsewhere", {"a/sub/.."}, "b", {"a/sub/.."}},
        {"nothing", {}, "b", {}},
    };
    for (const Case &c : cases) {
        QList<FileURL> sources;
        for (const char *source : c.sources)
            sources.append(tree.url(source));
        QList<FileURL> kept;
        for (const char *source : c.kept)
            kept.append(tree.url(source));
        // Lists are compared, so the survivors must keep their order and the spelling they came
        // with, such as "a/sub/..".
        EXPECT_EQ(PanelListing::dropSources(sources, tree.url(c.destination)), kept) << c.name;
    }

    // Each destination is the root or lies below it, so the root cannot be dropped anywhere.
    const QList<FileURL> root = {url(QStringLiteral("/"))};
    EXPECT_TRUE(PanelListing::dropSources(root, tree.url("b")).isEmpty());
    EXPECT_TRUE(PanelListing::dropSources(root, url(QStringLiteral("/"))).isEmpty());
}

TEST(PathRules, DragKind)
{
    struct Case
    {
        bool option;
        bool allowsCopy;
        bool allowsMove;
        std::optional<PanelDragKind> kind;
    };
    // The eight rows are all combinations of the three flags. The option asks for a copy and its
    // absence for a move; if the wanted kind is not allowed, the other one is taken. With {true,
    // false, true} a copy is wanted but only a move is allowed, so the result is a move. When
    // neither is allowed there is no kind.
    const Case cases[] = {
        {true, true, true, PanelDragKind::copy},   {true, true, false, PanelDragKind::copy},
        {true, false, true, PanelDragKind::move},  {false, true, true, PanelDragKind::move},
        {false, false, true, PanelDragKind::move}, {false, true, false, PanelDragKind::copy},
        {true, false, false, std::nullopt},        {false, false, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelListing::dragKind(c.option, c.allowsCopy, c.allowsMove), c.kind)
            << c.option << c.allowsCopy << c.allowsMove;
}

TEST(SymlinkResolution, ResolvesWhatExistsAndKeepsTheRest)
{
    const TestTree tree({"real/inner/file.txt", "other/"});
    tree.makeSymlink("absolute", tree.path("real").constData());
    tree.makeSymlink("real/relative", "inner");
    // This link runs through two others: "absolute" leads to "real" and "relative" to "inner", so
    // "chain" ends at "real/inner".
    tree.makeSymlink("chain", "absolute/relative");
    tree.makeSymlink("up", "real/inner/..");
    tree.makeSymlink("other/back", "../real");
    // The target does not exist, yet the link is still replaced by it, so "dangling/x" becomes
    // "real/gone/deeper/x".
    tree.makeSymlink("dangling", "real/gone/deeper");
    // The two links lead to each other. Resolution has to give up and leave the path as written
    // instead of going round forever.
    tree.makeSymlink("loop-a", "loop-b");
    tree.makeSymlink("loop-b", "loop-a");
    // Expected values begin with the root as the tree reports it, so they hold only while that
    // path contains no links itself.
    const QByteArray &root = tree.root();
    struct Case
    {
        const char *path;
        QByteArray resolved;
    };
    // A trailing slash survives resolution. A component below a regular file is treated like a
    // missing one, so "file.txt/x" comes back unchanged.
    const Case cases[] = {
        {"real/inner/file.txt", root + "/real/inner/file.txt"},
        {"absolute/inner/file.txt", root + "/real/inner/file.txt"},
        {"chain/file.txt", root + "/real/inner/file.txt"},
        {"absolute/relative/", root + "/real/inner/"},
        {"up/inner", root + "/real/inner"},
        {"other/back/inner", root + "/real/inner"},
        // ".." after a link leaves the folder the link leads to.
        {"absolute/relative/..", root + "/real"},
        {"absolute/./inner/../inner/file.txt", root + "/real/inner/file.txt"},
        // From the first missing component on, the path is kept as written.
        {"absolute/Old/x", root + "/real/Old/x"},
        {"absolute/Old/../inner", root + "/real/inner"},
        {"dangling/x", root + "/real/gone/deeper/x"},
        {"real/inner/file.txt/x", root + "/real/inner/file.txt/x"},
        {"loop-a/x", root + "/loop-a/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelListing::resolvingSymlinks(tree.url(c.path)).encodedPath(), c.resolved)
            << c.path;
    // The root has no components to resolve and must come back as "/", not as an empty path.
    EXPECT_EQ(PanelListing::resolvingSymlinks(url(QStringLiteral("/"))).path(),
              QStringLiteral("/"));
}

} // namespace
} // namespace Bifold
