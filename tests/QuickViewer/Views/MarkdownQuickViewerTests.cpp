/*
 * Runs the whole Markdown viewer on real files and compares what it displays: the rows of the
 * list, the note, or an error with its symbol. The viewer is given a reader that wraps the live
 * one and counts its runs, so the test knows when to look. A second test checks which file names
 * are taken, both by the viewer itself and by the catalogue that chooses a viewer.
 */
#include "QuickViewer/Views/MarkdownQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/MarkdownBlockList.h"
#include "QuickViewer/Views/QuickViewerCatalog.h"
#include "QuickViewer/Views/QuickViewerNote.h"
#include "TestSupport/TestTree.h"

#include <QTest>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

// What a user sees of a viewer.
struct Shown
{
    // Unset when the list is hidden, which differs from a visible list with no rows.
    std::optional<int> rows; // while the block list is visible
    bool note = false;
    std::optional<QString> error; // the title of the error view
    QString errorSymbol;

    friend bool operator==(const Shown &, const Shown &) = default;
};

// isVisibleTo() asks whether a part would show along with the viewer, so the answer does not
// depend on the window being on screen.
Shown shownBy(const MarkdownQuickViewer &viewer)
{
    Shown shown;
    const auto *list = viewer.findChild<MarkdownBlockList *>();
    if (list != nullptr && list->isVisibleTo(&viewer))
        shown.rows = list->model()->rowCount();
    const auto *note = viewer.findChild<QuickViewerNote *>();
    shown.note = note != nullptr && note->isVisibleTo(&viewer);
    const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
    if (unavailable != nullptr && unavailable->isVisibleTo(&viewer)) {
        shown.error = unavailable->title();
        shown.errorSymbol = unavailable->symbol();
    }
    return shown;
}

TEST(MarkdownQuickViewer, ShowsTheBlocksOfAFileOrWhyItCannot)
{
    QByteArray large;
    // Each heading takes 11 bytes, so the first 1,048,576 bytes hold 95,325 of them, 1,048,575
    // bytes, and one byte more.
    while (large.size() < 2 * mebibyte)
        large.append("# Heading\n\n");
    const TestTree tree;
    tree.write("notes.md",
               "# Title\n\nText with <b>markup</b>.\n\n| a | b |\n|---|---|\n| 1 | 2 |");
    tree.write("large.md", large);
    // The length is given because the text would otherwise end at the NUL, the very byte this case
    // needs.
    tree.write("binary.md", QByteArray("# a\0b", 5));
    tree.write("empty.md", {});

    struct Case
    {
        const char *name;
        Shown expected;
    };
    const Case cases[] = {
        // The table's two rows are two rows of the list.
        {"notes.md", {4, false, {}, {}}},
        // The first MiB ends in a lone "#", an empty heading that makes no block.
        {"large.md", {int(mebibyte / 11), true, {}, {}}},
        {"binary.md", {std::nullopt, false, u"This file is not text."_s, u"doc.text"_s}},
        {"empty.md", {0, false, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int finished = 0;
        MarkdownQuickViewer viewer(
            tree.url(c.name),
            [&](FileURL url, std::stop_token stop) -> QCoro::Task<MarkdownQuickViewerContents> {
                // The failure is held back so that failed reads are counted too, then passed on
                // for the viewer to show.
                std::exception_ptr failure;
                MarkdownQuickViewerContents contents;
                try {
                    contents = co_await MarkdownQuickViewerReading::contents(url, stop);
                } catch (...) {
                    failure = std::current_exception();
                }
                ++finished;
                if (failure)
                    std::rethrow_exception(failure);
                co_return contents;
            });
        viewer.resize(500, 400);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
        EXPECT_EQ(shownBy(viewer), c.expected);
    }
}

TEST(MarkdownQuickViewer, TakesMarkdownFilesByTheirExtensionInAnyCase)
{
    struct Case
    {
        const char *name;
        bool markdown;
    };
    // Only the last extension decides, and a bare "md" is a name without one.
    const Case cases[] = {{"README.MD", true}, {"guide.Markdown", true}, {"a.mdown", true},
                          {"notes.md", true},  {"a.txt", false},         {"md", false},
                          {"a.md.txt", false}};
    for (const Case &c : cases) {
        const FileURL url = FileURL::fromPath(u"/nonexistent/"_s + QString::fromUtf8(c.name));
        EXPECT_EQ(MarkdownQuickViewer::canView(url), c.markdown) << c.name;
        const std::unique_ptr<QWidget> view(QuickViewerCatalog::standard().makeView(url));
        // The cast of a null pointer is null, so a name without a view would also count as not
        // Markdown.
        EXPECT_EQ(qobject_cast<MarkdownQuickViewer *>(view.get()) != nullptr, c.markdown) << c.name;
    }
}

} // namespace
} // namespace Bifold
