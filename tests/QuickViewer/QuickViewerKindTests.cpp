/*
 * Checks which viewer kind a file is given to, and that the decision rests on its name without
 * opening the file. One table of names drives both tests: the first uses paths that are not meant
 * to exist, and the second creates the same names on disk and watches the folder with inotify.
 * route() stops at the first kind that accepts a file, so the order of allQuickViewerKinds is part
 * of what is tested.
 */
#include "QuickViewer/QuickViewerKind.h"

#include "QuickViewer/StandardQuickViewers.h"
#include "TestSupport/TestTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

namespace Bifold {
namespace {

using Testing::TestTree;

// Gives kinds as text, so that a failed comparison prints "photo" or "none" instead of a number.
const char *kindName(std::optional<QuickViewerKind> kind)
{
    if (!kind)
        return "none";
    switch (*kind) {
    case QuickViewerKind::video:
        return "video";
    case QuickViewerKind::audio:
        return "audio";
    case QuickViewerKind::photo:
        return "photo";
    case QuickViewerKind::pdf:
        return "pdf";
    case QuickViewerKind::html:
        return "html";
    case QuickViewerKind::markdown:
        return "markdown";
    case QuickViewerKind::csv:
        return "csv";
    case QuickViewerKind::xml:
        return "xml";
    case QuickViewerKind::text:
        return "text";
    }
    return "?";
}

// The row that shows a file: the first of all nine that accepts it.
std::optional<QuickViewerKind> route(const FileURL &url)
{
    for (const QuickViewerKind kind : allQuickViewerKinds) {
        if (quickViewerAccepts(kind, url))
            return kind;
    }
    return std::nullopt;
}

// An empty kind means that no row accepts the name. A trailing slash in the name stands for a
// folder, so "folder.txt/" is refused despite its extension.
struct Route
{
    const char *name;
    std::optional<QuickViewerKind> kind;
    bool standard; // shown by the viewers the program has
};

// Names only: none of these files exists.
const Route routes[] = {
    {"a.PDF", QuickViewerKind::pdf, true},
    {"g.PDF", QuickViewerKind::pdf, true},
    {"page.HTM", QuickViewerKind::html, true},
    {"notes.md", QuickViewerKind::markdown, true},
    {"x.markdown", QuickViewerKind::markdown, true},
    {"data.csv", QuickViewerKind::csv, true},
    {"a.xml", QuickViewerKind::xml, true},
    {"a.xslt", QuickViewerKind::xml, true},
    {"song.MP3", QuickViewerKind::audio, true},
    {"movie.mkv", QuickViewerKind::video, true},
    {"clip.webm", QuickViewerKind::video, true},
    {"a.svg", QuickViewerKind::photo, true},
    {"a.PNG", QuickViewerKind::photo, true},
    {"b.webp", QuickViewerKind::photo, true},
    {"c.svg", QuickViewerKind::photo, true},
    {"d.tiff", QuickViewerKind::photo, true},
    {"x.tga", QuickViewerKind::photo, true},
    // Image types the decoder cannot read belong to no row.
    {"e.heic", std::nullopt, false},
    {"f.cr2", std::nullopt, false},
    {"x.avif", std::nullopt, false},
    {"x.psd", std::nullopt, false},
    {"x.xcf", std::nullopt, false},
    {"x.jxl", std::nullopt, false},
    {"data.json", QuickViewerKind::text, true},
    {"main.c", QuickViewerKind::text, true},
    {"Makefile", QuickViewerKind::text, true},
    {"x.plist", QuickViewerKind::text, true},
    {"README", QuickViewerKind::text, true},
    {"a.txt", QuickViewerKind::text, true},
    {"a.zip", std::nullopt, false},
    {"foo", std::nullopt, false},
    {"x.qqq", std::nullopt, false},
    {".bashrc", std::nullopt, false},
    {"folder.txt/", std::nullopt, false},
};

TEST(QuickViewerKind, EachFileGoesToTheFirstRowThatAcceptsIt)
{
    for (const Route &r : routes) {
        const FileURL url =
            FileURL::fromPath(QStringLiteral("/nonexistent/") + QString::fromUtf8(r.name));
        EXPECT_STREQ(kindName(route(url)), kindName(r.kind)) << r.name;
        EXPECT_EQ(standardCanView(url), r.standard) << r.name;
    }
}

TEST(QuickViewerKind, AnsweringOpensNothing)
{
    const TestTree tree({});
    for (const Route &r : routes) {
        const std::string name = r.name;
        // The slash decides what is created, so that the entry on disk matches what the name says.
        if (name.ends_with('/'))
            tree.makeDirectory(r.name);
        else
            tree.write(r.name, "x");
    }
    // A FIFO named like a text file would block whoever opened it for reading.
    ASSERT_EQ(::mkfifo(tree.path("song.txt").constData(), 0644), 0);

    // With IN_NONBLOCK, a read from an empty event queue fails at once with EAGAIN; otherwise the
    // check below would wait forever in the good case.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after the files are written, because creating them opens them and would
    // queue events. A watch on the folder also reports opens of the entries directly inside it.
    ASSERT_GE(::inotify_add_watch(watch, tree.root().constData(), IN_OPEN | IN_ACCESS), 0);

    for (const Route &r : routes) {
        const FileURL url = tree.url(r.name);
        for (const QuickViewerKind kind : allQuickViewerKinds)
            (void)quickViewerAccepts(kind, url);
        (void)standardCanView(url);
    }
    // The FIFO is accepted because of its .txt name, which shows that its file type is not
    // consulted.
    EXPECT_TRUE(standardCanView(tree.url("song.txt")));

    std::array<char, 4096> events{};
    // A negative result together with EAGAIN means an empty queue. Checking errno tells this apart
    // from a read that failed for another reason.
    EXPECT_LT(::read(watch, events.data(), events.size()), 0) << "a file was opened";
    EXPECT_EQ(errno, EAGAIN);

    // The watch itself sees an open.
    const int file = ::open(tree.path("a.txt").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ::close(file);
    // Without this check, a watch that reports nothing at all would let the test pass.
    EXPECT_GT(::read(watch, events.data(), events.size()), 0);
    ::close(watch);
}

} // namespace
} // namespace Bifold
