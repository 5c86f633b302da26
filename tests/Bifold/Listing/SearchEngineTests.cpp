/*
 * Searches temporary trees and checks which items are found, how they are described, and in what
 * sequence they are delivered. Most tests build a request, drain the event stream into a vector
 * and reduce the hits to a set of paths relative to the tree; the tools find and grep supply some
 * of the expected sets. Where order or thread count matters, SearchRun is driven directly and
 * compared with a plain recursive walk. Checks on locked folders run in an unprivileged child
 * process when the tests run as root, since root can list such folders anyway.
 */
#include "Bifold/Listing/SearchEngine.h"

#include "Bifold/Listing/ContentSearch.h"
#include "Bifold/Listing/SearchPattern.h"
#include "Bifold/Listing/SearchRun.h"
#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QCoroTask>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Bifold {
namespace {

using Testing::TestTree;
using Paths = std::set<QByteArray>;

// With the defaults the search covers the whole tree, leaves out hidden items and does not look
// into files. An empty pattern lets every name through, and an empty text turns the content test
// off.
SearchRequest requestFor(const TestTree &tree, const char *pattern, const char *text = "",
                         bool showsHidden = false, bool includesSubdirectories = true)
{
    SearchRequest request;
    request.directory = tree.url();
    request.pattern = QString::fromUtf8(pattern);
    request.containingText = QString::fromUtf8(text);
    request.showsHidden = showsHidden;
    request.includesSubdirectories = includesSubdirectories;
    return request;
}

// The stream is taken by value so that the coroutine's frame owns it across every suspension. The
// loop ends when next() delivers an empty optional.
QCoro::Task<std::vector<SearchEvent>> collect(AsyncStream<SearchEvent> stream)
{
    std::vector<SearchEvent> events;
    while (auto event = co_await stream.next())
        events.push_back(std::move(*event));
    co_return events;
}

std::vector<SearchEvent> searchAll(const SearchRequest &request)
{
    return Testing::await(collect(PanelListing::search(request)));
}

// Joins the batches in delivery order. Batch borders are lost here, so tests about batches look at
// the events themselves.
std::vector<SearchHit> hitsOf(const std::vector<SearchEvent> &events)
{
    std::vector<SearchHit> hits;
    for (const SearchEvent &event : events)
        hits.insert(hits.end(), event.hits.begin(), event.hits.end());
    return hits;
}

int skippedCount(const std::vector<SearchEvent> &events)
{
    int count = 0;
    for (const SearchEvent &event : events)
        count += event.kind == SearchEvent::Case::skippedFolder ? 1 : 0;
    return count;
}

// The hits' paths relative to the tree, as the file system's bytes.
Paths relativePaths(const TestTree &tree, const std::vector<SearchHit> &hits)
{
    Paths paths;
    const QByteArray prefix = tree.root() + '/';
    for (const SearchHit &hit : hits) {
        const QByteArray path = hit.url.encodedPath();
        // A path outside the tree stays absolute and so shows up as a mismatch. Bytes are kept
        // rather than text, because a file name need not be valid UTF-8. The set hides duplicates;
        // a test that cares about them must compare the number of hits as well.
        paths.insert(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
    }
    return paths;
}

Paths searchPaths(const TestTree &tree, const SearchRequest &request)
{
    return relativePaths(tree, hitsOf(searchAll(request)));
}

// Runs a standard tool in the C locale and returns the paths it prints, relative to the tree.
Paths toolPaths(const TestTree &tree, const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // In the C locale the tools treat names as single bytes. In a UTF-8 locale a wildcard may fail
    // to match a name with an invalid byte, such as "bad\xff.txt" below.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // This has to be an EXPECT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(process.waitForFinished(60000));
    Paths paths;
    const QByteArray prefix = tree.root() + '/';
    // Output is split at line breaks, so test trees must not use names that contain one. The piece
    // after the last break is empty and is left out.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            paths.insert(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
    }
    return paths;
}

QString rootArgument(const TestTree &tree)
{
    return QString::fromLocal8Bit(tree.root());
}

TEST(SearchEngine, HitsArriveInBatchesOfFiftyAndEveryItemOnce)
{
    TestTree tree;
    Paths expected;
    // The remainders by 3 and 2 spread the 120 files evenly over six folders, 20 in each.
    for (int i = 0; i < 120; ++i) {
        // Spread over folders whose names do not match, so they are entered all the same.
        const QByteArray relative = QByteArray("folder") + QByteArray::number(i % 3) + "/deeper" +
                                    QByteArray::number(i % 2) + "/file" + QByteArray::number(i) +
                                    ".txt";
        tree.write(relative.constData(), "x");
        expected.insert(relative);
        // The ".bak" twin contains ".txt" without ending in it, so it shows that the pattern
        // covers the whole name.
        tree.write((relative + ".bak").constData(), "x");
    }

    const auto events = searchAll(requestFor(tree, "*.txt"));

    // 120 hits give two full batches and a last one with the remaining 20. The count is asserted
    // because the lines below index into the vector.
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].kind, SearchEvent::Case::hits);
    EXPECT_EQ(events[0].hits.size(), 50);
    EXPECT_EQ(events[1].hits.size(), 50);
    EXPECT_EQ(events[2].hits.size(), 20);
    const auto hits = hitsOf(events);
    EXPECT_EQ(relativePaths(tree, hits), expected);
    // The set comparison would not notice an item delivered twice, but the plain count does.
    EXPECT_EQ(hits.size(), expected.size());
}

TEST(SearchEngine, HitsDescribeTheItemAsFound)
{
    TestTree tree({"sub/"});
    tree.write("sub/notes.txt", "hello");
    tree.makeSymlink("sub/link", "notes.txt");
    struct stat status{};
    ASSERT_EQ(::lstat(tree.path("sub/notes.txt").constData(), &status), 0);

    // The start folder is given with and without a trailing slash. Both must lead to the same
    // URLs, without a doubled slash between folder and name.
    for (const char *directory : {"", "/"}) {
        SearchRequest request = requestFor(tree, "");
        request.directory = FileURL::fromPath(tree.url().path() + QString::fromUtf8(directory));
        std::vector<SearchHit> hits = hitsOf(searchAll(request));
        ASSERT_EQ(hits.size(), 3U) << directory;
        // The order in which a folder lists its entries is up to the file system, so the hits are
        // sorted. This puts "sub" first, then "sub/link", then "sub/notes.txt", as the indexes
        // below expect.
        std::ranges::sort(hits, [](const SearchHit &a, const SearchHit &b) {
            return a.url.path() < b.url.path();
        });
        const QString root = tree.url().path();

        EXPECT_EQ(hits[0].url, FileURL::fromPath(root + QStringLiteral("/sub")));
        EXPECT_TRUE(hits[0].isDirectory);
        EXPECT_FALSE(hits[0].size.has_value());

        // The link is described as itself, not as its target: it has a modification time but no
        // size, although it leads to a file of five bytes.
        EXPECT_EQ(hits[1].url, FileURL::fromPath(root + QStringLiteral("/sub/link")));
        EXPECT_TRUE(hits[1].isSymlink);
        EXPECT_FALSE(hits[1].isDirectory);
        EXPECT_FALSE(hits[1].size.has_value());
        EXPECT_TRUE(hits[1].modified.has_value());

        const SearchHit &file = hits[2];
        EXPECT_EQ(file.url, FileURL::fromPath(root + QStringLiteral("/sub/notes.txt")));
        EXPECT_EQ(file.name, u"notes.txt");
        EXPECT_EQ(file.parentPath, root + QStringLiteral("/sub"));
        EXPECT_EQ(file.id(), root + QStringLiteral("/sub/notes.txt"));
        EXPECT_FALSE(file.isDirectory || file.isSymlink);
        EXPECT_EQ(file.size, 5);
        // Seconds and nanoseconds are added so that the comparison has the full precision of the
        // file system; a time cut to whole seconds would normally fail.
        const Timestamp modified(std::chrono::seconds(status.st_mtim.tv_sec) +
                                 std::chrono::nanoseconds(status.st_mtim.tv_nsec));
        EXPECT_EQ(file.modified, modified);
    }
}

TEST(SearchEngine, HiddenItemsArePrunedUnlessShown)
{
    TestTree tree({".git/config", ".git/objects/x.txt", ".hidden.txt", "a.txt", "sub/.inner/y.txt",
                   "sub/b.txt"});
    struct Case
    {
        bool showsHidden;
        Paths expected;
    };
    // "sub/.inner/y.txt" has no dot in front of its own name. It is missing from the first set
    // because its folder is hidden and is not entered.
    const Case cases[] = {
        {false, {"a.txt", "sub", "sub/b.txt"}},
        {true,
         {".git", ".git/config", ".git/objects", ".git/objects/x.txt", ".hidden.txt", "a.txt",
          "sub", "sub/.inner", "sub/.inner/y.txt", "sub/b.txt"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(searchPaths(tree, requestFor(tree, "", "", c.showsHidden)), c.expected)
            << "showsHidden " << c.showsHidden;
}

TEST(SearchEngine, SymbolicLinksAreReportedButNeverEntered)
{
    TestTree tree({"real/inside.txt", "real/deeper/more.txt"});
    tree.makeSymlink("link.txt", "real");
    // From "real/deeper" this link leads back to the tree's root, so a search that followed it
    // would not come to an end.
    tree.makeSymlink("real/deeper/loop", "../..");
    tree.makeSymlink("dangling.txt", "nowhere");

    const auto hits = hitsOf(searchAll(requestFor(tree, "*")));

    EXPECT_EQ(relativePaths(tree, hits),
              (Paths{"dangling.txt", "link.txt", "real", "real/deeper", "real/deeper/loop",
                     "real/deeper/more.txt", "real/inside.txt"}));
    // Although "link.txt" leads to a folder, the hit must not claim to be a directory.
    for (const SearchHit &hit : hits) {
        if (hit.name == u"link.txt")
            EXPECT_TRUE(hit.isSymlink && !hit.isDirectory && !hit.size);
    }
}

TEST(SearchEngine, AFolderMountedInsideItselfIsNotEnteredAgain)
{
    if (!Testing::isRoot())
        GTEST_SKIP() << "binding a folder into itself needs root";
    TestTree tree({"a.txt", "sub/loop/"});
    const QByteArray loop = tree.path("sub/loop");
    if (::mount(tree.root().constData(), loop.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not available here";
    // Takes the mount away on every way out of the test. It is declared after the tree and
    // therefore destroyed before it, so the tree's root is no longer mounted inside itself when
    // the tree goes. MNT_DETACH lets the unmount succeed even while the folder is still in use.
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{loop};

    // The mount is the start folder itself, so it is reported but not walked a second time.
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "")), (Paths{"a.txt", "sub", "sub/loop"}));
}

TEST(SearchEngine, ShallowSearchListsOnlyTheFoldersOwnEntries)
{
    // "sub.txt" is a folder and still matches by name, while "sub/c.txt" is one level too deep.
    // The upper-case pattern shows that case is ignored.
    TestTree tree({"a.txt", ".b.txt", "sub/c.txt", "sub.txt/"});
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "*.TXT", "", false, false)),
              (Paths{"a.txt", "sub.txt"}));
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "*.TXT", "", true, false)),
              (Paths{".b.txt", "a.txt", "sub.txt"}));
}

TEST(SearchEngine, NameSearchFindsWhatFindFinds)
{
    // The names include near misses such as "c.txt.bak" and "y.text", mixed case, a byte that is
    // not valid UTF-8, and a folder that matches and has a matching file inside.
    TestTree tree({"a.txt", "B.TXT", "c.txt.bak", "notes.md", "docs/readme.Txt", "docs/deep/x.txt",
                   "docs/deep/y.text", "bad\xff.txt", "caf\xc3\xa9.txt", ".hidden.txt",
                   ".config/settings.txt", "sub/.cache/z.txt", "folder.txt/inner.txt", "empty/"});
    tree.makeSymlink("linked.txt", "docs");
    tree.makeSymlink("docs/up.txt", "..");

    // Names that start with a dot are pruned without being printed, and the rest are printed if
    // they match without regard to case. With -mindepth 1 these tests skip the start folder, so
    // its own name neither prunes the search nor appears in the output.
    const Paths found =
        toolPaths(tree, QStringLiteral("find"),
                  {rootArgument(tree), QStringLiteral("-mindepth"), QStringLiteral("1"),
                   QStringLiteral("-name"), QStringLiteral(".*"), QStringLiteral("-prune"),
                   QStringLiteral("-o"), QStringLiteral("-iname"), QStringLiteral("*.txt"),
                   QStringLiteral("-print")});
    // Should find fail to start, its set would be empty, and an equally empty search result would
    // pass unnoticed.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "*.txt")), found);
}

TEST(SearchEngine, TextSearchFindsWhatGrepFinds)
{
    TestTree tree({"empty.txt", "sub/deeper/", ".hidden/"});
    tree.write("plain.txt", "a line with the needle in it\n");
    tree.write("upper.md", "NEEDLE at the start");
    tree.write("mixed", "the NeEdLe");
    tree.write("without.txt", "a needl and a eedle but no match\n");
    tree.write("sub/deeper/nested.c", "int needle = 1;\n");
    tree.write(".hidden/secret", "needle");
    tree.write(".dotfile", "needle");
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    tree.write("binary.bin", QByteArray("\x01\x02\0needle", 9));
    tree.write("binary-after.bin", QByteArray("needle\0\x01", 8));
    // 65533 letters leave room for "nee" before byte 65536, where the next test places the chunk
    // boundary, and "dle" follows after it.
    tree.write("across.txt", QByteArray(65533, 'a') + "needle" + QByteArray(10, 'b'));
    tree.write("late.txt", QByteArray(200000, 'c') + "needle");
    // The last "n" and "eedl" form "needl", one letter short of a match at the very end of the
    // file.
    tree.write("near.txt", QByteArray(100000, 'n') + "eedl");
    tree.makeSymlink("link-to-plain", "plain.txt");

    // The flags make grep search recursively, print only file names, leave out binary files,
    // ignore case and take the text literally. With -r it does not follow links it meets on the
    // way. It also reads hidden files, so the request has to show hidden items too.
    const Paths grep =
        toolPaths(tree, QStringLiteral("grep"),
                  {QStringLiteral("-rlIiF"), QStringLiteral("needle"), rootArgument(tree)});
    ASSERT_FALSE(grep.empty());
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "", "needle", true)), grep);
}

TEST(SearchEngine, TextIsFoundAcrossChunksUnlessTheFileIsNotText)
{
    // The contents below are measured against this length so that a character or a match falls
    // exactly across the end of the first chunk.
    const qsizetype chunk = 65536;
    struct Case
    {
        const char *description;
        QByteArray contents;
        const char *text;
        // False also covers files that contain the bytes of the text but are not accepted as text,
        // because of a zero byte or invalid UTF-8 before the match.
        bool found;
    };
    const QByteArray e = "\xc3\xa9";             // é, two bytes
    const QByteArray euro = "\xe2\x82\xac";      // €, three bytes
    const QByteArray emoji = "\xf0\x9f\x98\x80"; // four bytes
    // Filling with chunk - 1 bytes puts the first byte of "é" at the end of one chunk and its
    // second byte at the start of the next. Some literals are split in two because a hex escape
    // takes every hex digit that follows: "\xa9b" would be read as one escape. Matching treats a
    // composed and a decomposed "é" as the same, but does not drop accents, so "cafe" is not found
    // in "café".
    const Case cases[] = {
        {"ASCII text straddling the boundary", QByteArray(chunk - 3, 'x') + "NEEDLE", "needle",
         true},
        {"two-byte character split at the boundary", QByteArray(chunk - 1, 'x') + e + "tude",
         "\xc3\x89TUDE", true},
        {"match starting with a split character", QByteArray(chunk - 2, 'x') + "a" + e + "b",
         "a\xc3\xa9"
         "b",
         true},
        {"three-byte character split after one byte", QByteArray(chunk - 1, 'x') + euro + "5",
         "\xe2\x82\xac"
         "5",
         true},
        {"three-byte character split after two bytes", QByteArray(chunk - 2, 'x') + euro + "5",
         "x\xe2\x82\xac"
         "5",
         true},
        {"four-byte character split in the middle", QByteArray(chunk - 2, 'x') + emoji + "!",
         "x\xf0\x9f\x98\x80!", true},
        {"non-ASCII text in an earlier chunk, match later",
         "\xc3\xa9t\xc3\xa9 " + QByteArray(3 * chunk, 'y') + "Needle", "needle", true},
        {"needle only in the last bytes", QByteArray(2 * chunk, 'z') + "needle", "needle", true},
        // A line break of carriage return and line feed is one character but two bytes, so the
        // text carried over must be counted in bytes for the whole start of the match to cross.
        {"line break inside the text, just before the boundary",
         QByteArray(chunk - 3, 'x') + "a\r\nb", "a\r\nb", true},
        {"line break inside the text, after non-ASCII text",
         "\xc3\xa9" + QByteArray(chunk - 5, 'x') + "a\r\nb", "a\r\nb", true},
        {"text before a zero byte in the first chunk", QByteArray("needle\0", 7), "needle", false},
        {"zero byte at the end of the first chunk",
         "needle" + QByteArray(chunk - 7, 'x') + QByteArray(1, '\0'), "needle", false},
        {"Latin-1 byte before the text", "caf\xe9 needle", "needle", false},
        {"text before a truncated character at the end", "needle \xe2\x82", "needle", true},
        {"truncated character before the text", "\xe2\x82 needle", "needle", false},
        {"decomposed form of the needle", "cafe\xcc\x81", "caf\xc3\xa9", true},
        {"unaccented needle against an accented text", "caf\xc3\xa9", "cafe", false},
        {"no match", QByteArray(chunk + 100, 'n'), "needle", false},
        {"empty file", QByteArray(), "needle", false},
    };
    // Each case gets a fresh tree with one file, so the result can only be that file or nothing.
    for (const Case &c : cases) {
        TestTree tree;
        tree.write("file", c.contents);
        const Paths expected = c.found ? Paths{"file"} : Paths{};
        EXPECT_EQ(searchPaths(tree, requestFor(tree, "", c.text)), expected) << c.description;
    }
}

TEST(SearchEngine, TextIsTrimmedAndNeverFoundInFoldersOrLinks)
{
    // The folder's name contains the text, but only the contents of files count. The link leads to
    // a file that matches and is still not reported.
    TestTree tree({"needle/"});
    tree.write("needle/inner.txt", "an inner NEEDLE");
    tree.write("file.txt", "Needle");
    tree.write("other.txt", "nothing");
    tree.makeSymlink("needle-link", "file.txt");

    EXPECT_EQ(searchPaths(tree, requestFor(tree, "", "  needle \n")),
              (Paths{"file.txt", "needle/inner.txt"}));
    // Text made of blanks is empty once trimmed, so the content test is off and all five entries
    // are found, including the folder and the link.
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "", " \t ")).size(), 5U);
}

TEST(SearchEngine, SpecialFilesNeverBlockATextSearch)
{
    TestTree tree;
    ASSERT_EQ(::mkfifo(tree.path("x.txt").constData(), 0644), 0);
    tree.write("y.txt", "a needle");

    // Nobody writes to the FIFO: opening it for reading in blocking mode would never return.
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "*.txt", "needle")), (Paths{"y.txt"}));
    // Without a text there is no need to open anything, so the FIFO is reported by its name.
    EXPECT_EQ(searchPaths(tree, requestFor(tree, "*.txt")), (Paths{"x.txt", "y.txt"}));

    struct stat status{};
    // Anything but a regular file is refused, be it a FIFO or a device. The paths are absolute, so
    // the folder argument has no effect.
    EXPECT_FALSE(ContentSearch::openRegularFile(AT_FDCWD, tree.path("x.txt").constData(), status));
    EXPECT_FALSE(ContentSearch::openRegularFile(AT_FDCWD, "/dev/null", status));
    EXPECT_TRUE(ContentSearch::openRegularFile(AT_FDCWD, tree.path("y.txt").constData(), status));
}

// Describes what differs from one skipped folder plus the expected hits; empty when nothing
// does. Runs in a child process without privileges, so it reports instead of asserting.
std::string checkUnreadable(const SearchRequest &request, int skipped, const TestTree &tree,
                            const Paths &expected)
{
    const auto events = searchAll(request);
    std::string problems;
    if (skippedCount(events) != skipped)
        problems += "skipped " + std::to_string(skippedCount(events)) + "; ";
    if (relativePaths(tree, hitsOf(events)) != expected)
        problems += "hits differ; ";
    return problems;
}

TEST(SearchEngine, UnreadableFoldersAreSkippedOnceEach)
{
    TestTree tree({"open/a.txt", "locked/inner/b.txt", "z.txt"});
    // Without any permission bits the folder still appears in its parent's listing but cannot be
    // listed itself. Its contents therefore do not show up in any expected set.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    struct Case
    {
        const char *description;
        SearchRequest request;
        int skipped;
        Paths expected;
    };
    SearchRequest lockedShallow = requestFor(tree, "", "", false, false);
    lockedShallow.directory = tree.url("locked");
    SearchRequest lockedTree = requestFor(tree, "");
    lockedTree.directory = tree.url("locked");
    SearchRequest missing = requestFor(tree, "");
    missing.directory = tree.url("missing");
    // A folder can be a hit and be skipped at the same time: its name is matched in the parent's
    // listing, and the failure comes only on entering it. A start folder that is locked or missing
    // gives one skip event and no hits, rather than an exception.
    const Case cases[] = {
        {"a locked folder inside the tree", requestFor(tree, "*.txt"), 1, {"open/a.txt", "z.txt"}},
        {"a locked folder inside the tree is still a hit", requestFor(tree, "lock"), 1, {"locked"}},
        {"a locked start folder, shallow", lockedShallow, 1, {}},
        {"a locked start folder, whole tree", lockedTree, 1, {}},
        {"a missing start folder", missing, 1, {}},
    };
    for (const Case &c : cases) {
        // Root passes permission checks, so the locked folder would be readable. The child gives
        // up that right and sends back only whether the check succeeded.
        if (Testing::isRoot()) {
            EXPECT_TRUE(Testing::runUnprivileged([&] {
                return checkUnreadable(c.request, c.skipped, tree, c.expected).empty();
            })) << c.description;
        } else {
            EXPECT_EQ(checkUnreadable(c.request, c.skipped, tree, c.expected), "") << c.description;
        }
    }
}

// The events of a search run directly, with a team of the given size.
std::vector<SearchEvent> runEvents(const SearchRequest &request, unsigned threads,
                                   size_t lookAhead = SearchRun::defaultLookAhead)
{
    std::vector<SearchEvent> events;
    // The callback appends without a lock, so it counts on SearchRun not calling it from two
    // threads at once. The empty stop token means that this run cannot be cancelled.
    SearchRun run(
        request, [&](SearchEvent event) { events.push_back(std::move(event)); }, {}, threads,
        lookAhead);
    run.run();
    return events;
}

// The delivered sequence as relative paths, "!" standing for a skipped folder.
std::vector<QByteArray> sequenceOf(const TestTree &tree, const std::vector<SearchEvent> &events)
{
    std::vector<QByteArray> sequence;
    const QByteArray prefix = tree.root() + '/';
    for (const SearchEvent &event : events) {
        if (event.kind == SearchEvent::Case::skippedFolder)
            sequence.emplace_back("!");
        // The prefix is cut off without a check, so this works only for requests that start inside
        // the tree.
        for (const SearchHit &hit : event.hits)
            sequence.push_back(hit.url.encodedPath().mid(prefix.size()));
    }
    return sequence;
}

// What one thread walking alone finds, in its order: each folder's entries as readdir lists
// them, a folder's subtree right after the folder's own entry, "!" where a folder cannot be
// listed.
void walkInOrder(const QByteArray &root, const QByteArray &relative, const SearchRequest &request,
                 std::vector<QByteArray> &sequence)
{
    DIR *folder = ::opendir((relative.isEmpty() ? root : root + '/' + relative).constData());
    if (folder == nullptr) {
        sequence.emplace_back("!");
        return;
    }
    const SearchPattern pattern(request.pattern);
    ContentSearch content(request.containingText);
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || (!request.showsHidden && name.startsWith('.')))
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        // The name is tested first, and a file is opened only if its name matches.
        bool found = pattern.matches(std::string_view(name.constData()));
        if (found && content.isActive()) {
            // While a text is being looked for, folders, links and special files fail to open here
            // and are not hits. A folder is still walked below.
            struct stat status{};
            const UniqueFd file =
                ContentSearch::openRegularFile(AT_FDCWD, (root + '/' + path).constData(), status);
            found = file && content.contains(file.get(), status.st_size, {});
        }
        if (found)
            sequence.push_back(path);
        // The type is that of the entry itself: a link to a folder is DT_LNK and is not followed.
        if (entry->d_type == DT_DIR && request.includesSubdirectories)
            walkInOrder(root, path, request, sequence);
    }
    ::closedir(folder);
}

// The walk as the stream delivers it: hits wait in batches of 50 while a skipped folder is
// reported at once.
std::vector<QByteArray> delivered(const std::vector<QByteArray> &walked)
{
    std::vector<QByteArray> sequence;
    std::vector<QByteArray> batch;
    for (const QByteArray &item : walked) {
        // A skip overtakes the hits that are still waiting. If 49 hits come before it and one
        // after, the result is the skip followed by all 50 hits.
        if (item == "!") {
            sequence.push_back(item);
            continue;
        }
        batch.push_back(item);
        if (batch.size() == 50) {
            sequence.insert(sequence.end(), batch.begin(), batch.end());
            batch.clear();
        }
    }
    // The last batch is delivered even if it is not full.
    sequence.insert(sequence.end(), batch.begin(), batch.end());
    return sequence;
}

// Describes how the parallel runs of the request differ from one thread's walk; empty when
// they do not. Runs in a child process without privileges, so it reports instead of asserting.
std::string checkWalkOrder(const TestTree &tree, const SearchRequest &request)
{
    std::vector<QByteArray> walked;
    walkInOrder(tree.root(), {}, request, walked);
    // The run with one thread is first checked against the independent walk and then serves as the
    // measure for the teams.
    const std::vector<SearchEvent> alone = runEvents(request, 1);
    std::string problems;
    if (sequenceOf(tree, alone) != delivered(walked))
        problems += "one thread differs from the walk order; ";
    struct Team
    {
        unsigned threads;
        size_t lookAhead;
    };
    // The smallest look-ahead leaves nearly every slice to the merging thread; 64 entries
    // hold the team back often.
    const Team teams[] = {
        {2, SearchRun::defaultLookAhead}, {8, SearchRun::defaultLookAhead}, {8, 1}, {8, 64}};
    for (const Team &team : teams) {
        // Whole events are compared here, not just paths, so the borders between batches and every
        // field of the hits must agree too.
        if (runEvents(request, team.threads, team.lookAhead) != alone) {
            problems += std::to_string(team.threads) + " threads, look-ahead " +
                        std::to_string(team.lookAhead) + " differ; ";
        }
    }
    return problems;
}

TEST(SearchEngine, ATeamDeliversExactlyWhatOneThreadDelivers)
{
    // The two "locked" folders, made unreadable below, put skips at different depths, and
    // "open/after.txt" gives the search something to deliver beside one of them.
    TestTree tree({".git/config", ".git/objects/x.txt", ".hidden.txt", "sub/.cache/y.txt",
                   "sub/z.txt", "locked/inner/b.txt", "open/locked/c.txt", "open/after.txt"});
    // Deep: a chain of folders with a file at every level.
    QByteArray deep = "deep";
    // The name grows after each write, so the first file is "deep/a.txt" and the last lies 29
    // folders further down. Every third file contains the text, ten in all.
    for (int level = 0; level < 30; ++level) {
        tree.write((deep + "/a.txt").constData(), level % 3 == 0 ? "a needle" : "hay");
        deep += "/level" + QByteArray::number(level);
    }
    // Wide: a folder listed in several directory reads, its subfolders between the files.
    for (int i = 0; i < 2500; ++i) {
        const QByteArray name = "wide/file" + QByteArray::number(i) + (i % 2 != 0 ? ".txt" : ".md");
        tree.write(name.constData(), i % 7 == 0 ? "NEEDLE" : "hay");
        // A subfolder is added for i = 0, 60, 120 and so on up to 2460, which makes 42 of them
        // among the 2500 files.
        if (i % 60 == 0)
            tree.write(("wide/sub" + QByteArray::number(i) + "/inner.txt").constData(), "needle");
    }
    tree.write(".git/needle.txt", "needle");
    tree.makeSymlink("link.txt", "wide");
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.path("open/locked").constData(), 0), 0);

    struct Case
    {
        const char *description;
        SearchRequest request;
    };
    // The cases switch names, texts, hidden items and subfolders on and off, since a team may
    // divide the work differently in each of them.
    const Case cases[] = {
        {"names", requestFor(tree, "*.txt")},
        {"everything, hidden shown", requestFor(tree, "", "", true)},
        {"texts", requestFor(tree, "", "needle")},
        {"names and texts, hidden shown", requestFor(tree, "*.txt", "needle", true)},
        {"the folder's own entries", requestFor(tree, "*", "", false, false)},
    };
    for (const Case &c : cases) {
        if (Testing::isRoot()) {
            EXPECT_TRUE(Testing::runUnprivileged([&] {
                // Only a yes or no comes back from the child, so the description is printed there
                // before it is lost.
                const std::string problems = checkWalkOrder(tree, c.request);
                if (!problems.empty())
                    std::fprintf(stderr, "%s\n", problems.c_str());
                return problems.empty();
            })) << c.description;
        } else {
            EXPECT_EQ(checkWalkOrder(tree, c.request), "") << c.description;
        }
    }
}

TEST(SearchEngine, CancellingStopsAtTheNextEntryAfterOfferingThePendingHits)
{
    TestTree tree;
    for (int i = 0; i < 600; ++i)
        tree.write(("d" + std::to_string(i % 20) + "/f" + std::to_string(i)).c_str(), "needle");

    // Alone and with a team that has listed and tested ahead: no batch follows the stop.
    for (const unsigned threads : {1U, 8U}) {
        for (const char *text : {"", "needle"}) {
            std::stop_source stop;
            std::vector<SearchEvent> events;
            // The stop is requested inside the first delivery, at which point hundreds of matching
            // items are left. The run must then end with an exception, and the recorded events
            // must consist of that one batch of 50.
            SearchRun run(
                requestFor(tree, "", text),
                [&](SearchEvent event) {
                    events.push_back(std::move(event));
                    stop.request_stop();
                },
                stop.get_token(), threads);
            EXPECT_THROW(run.run(), OperationCancelled) << threads << " " << text;
            ASSERT_EQ(events.size(), 1U) << threads << " " << text;
            EXPECT_EQ(events[0].hits.size(), 50) << threads << " " << text;
        }
    }
}

TEST(SearchEngine, CancellingStopsBeforeTheNextChunk)
{
    TestTree tree;
    tree.write("large", QByteArray(4 * ContentSearch::chunkSize, 'x') + "needle");
    const UniqueFd fd(::open(tree.path("large").constData(), O_RDONLY | O_CLOEXEC));
    ContentSearch content(u"needle");
    std::stop_source stop;
    // The text lies behind four full chunks, so this first call has to read to the end of the
    // file. It shows that the search succeeds while no stop is requested.
    EXPECT_TRUE(content.contains(fd.get(), -1, stop.get_token()));

    // Reading moved the file offset, so it is set back to zero. If it still stands there after the
    // cancelled call, that call has read nothing.
    ASSERT_EQ(::lseek(fd.get(), 0, SEEK_SET), 0);
    stop.request_stop();
    EXPECT_THROW((void)content.contains(fd.get(), -1, stop.get_token()), OperationCancelled);
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 0) << "nothing is read once cancelled";
}

TEST(SearchEngine, AConsumerThatStopsReadingEndsTheStream)
{
    TestTree tree;
    for (int i = 0; i < 500; ++i)
        tree.write(("d" + std::to_string(i % 10) + "/f" + std::to_string(i)).c_str(), "x");

    // The lambda captures nothing: captures would live in the lambda object and not in the
    // coroutine's frame. The stream is a parameter taken by value, so the frame owns it and it
    // goes away when the coroutine ends.
    auto consume = [](AsyncStream<SearchEvent> stream) -> QCoro::Task<int> {
        std::stop_source stop;
        int events = 0;
        // After the first event the token is already stopped, so the next call delivers nothing
        // and the loop ends. The 510 entries would otherwise arrive in eleven batches.
        while (auto event = co_await stream.next(stop.get_token())) {
            ++events;
            stop.request_stop();
        }
        co_return events;
    };
    EXPECT_EQ(Testing::await(consume(PanelListing::search(requestFor(tree, "")))), 1);
}

TEST(SearchEngine, RefreshDropsWhatIsGoneAndRereadsTheRest)
{
    TestTree tree({"keep.txt", "gone.txt", "sub/"});
    tree.write("grows.txt", "a");
    tree.write("target.txt", "t");
    tree.makeSymlink("dangling.txt", "target.txt");
    std::vector<SearchHit> found = hitsOf(searchAll(requestFor(tree, "")));
    // Sorting by name fixes the positions used below, and the refresh is expected to keep the
    // order it was given.
    std::ranges::sort(found,
                      [](const SearchHit &a, const SearchHit &b) { return a.name < b.name; });
    const QList<SearchHit> hits(found.begin(), found.end());

    // With an unchanged disk the fresh hits must equal the old ones in every field.
    EXPECT_EQ(PanelListing::refreshSearchHits(hits, {}), hits) << "nothing changed";

    ASSERT_EQ(::unlink(tree.path("gone.txt").constData()), 0);
    // Removing the target leaves the link itself in place. The refresh drops "dangling.txt" all
    // the same, although a new search would report such a link.
    ASSERT_EQ(::unlink(tree.path("target.txt").constData()), 0);
    tree.write("grows.txt", "abc");
    const QList<SearchHit> refreshed = PanelListing::refreshSearchHits(hits, {});

    QStringList names;
    for (const SearchHit &hit : refreshed)
        names.append(hit.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("grows.txt"), QStringLiteral("keep.txt"),
                                  QStringLiteral("sub")}));
    EXPECT_EQ(refreshed[0].size, 3);
    EXPECT_TRUE(refreshed[2].isDirectory);

    std::stop_source stop;
    stop.request_stop();
    // A cancelled refresh returns an empty list and does not throw. A caller has to check the
    // token before reading the result as "everything is gone".
    EXPECT_TRUE(PanelListing::refreshSearchHits(hits, stop.get_token()).isEmpty());
}

} // namespace
} // namespace Bifold
