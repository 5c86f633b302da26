/*
 * Checks how Markdown text turns into a list of typed blocks. Most cases flatten the blocks into
 * short strings with describe() and compare them with expected strings, building against a folder
 * that is not meant to exist. Inline spans, picture bytes and picture sizes do not show in those
 * strings, so separate tests take them out of the block variants, with real files in a temporary
 * tree where pictures are needed. The last tests interrupt parsing through a stop token and expect
 * OperationCancelled instead of a partial result.
 */
#include "QuickViewer/MarkdownDocument.h"

#include "Bifold/Support/DiskErrors.h"
#include "QuickViewer/MarkdownImageFiles.h"
#include "QuickViewer/MarkdownRuns.h"
#include "TestSupport/TestTree.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace Bifold {
namespace {

using Testing::TestTree;

// A default-constructed token has no stop source behind it, so a build that gets this one can
// never be asked to stop.
const std::stop_token noStop;

// The mark is put in front of the cell text by describe(), so a centred cell "b" reads "=b".
QString alignmentName(MarkdownTableAlignment alignment)
{
    switch (alignment) {
    case MarkdownTableAlignment::leading:
        return QStringLiteral("<");
    case MarkdownTableAlignment::center:
        return QStringLiteral("=");
    case MarkdownTableAlignment::trailing:
        return QStringLiteral(">");
    }
    // The switch has no default, so a compiler that checks enum coverage can report a new
    // enumerator. A value outside the enumerators gives an empty mark.
    return {};
}

// One line per block that names its case and payload, so that a table of cases reads as the
// document it describes.
QString describe(const MarkdownBlock &block)
{
    // std::visit needs a call operator that fits each alternative of the variant, so a new kind of
    // block does not compile here until it has a description.
    struct Describer
    {
        QString operator()(const MarkdownBlock::Heading &heading) const
        {
            return QStringLiteral("h%1 %2").arg(heading.level).arg(heading.text.text());
        }
        QString operator()(const MarkdownBlock::Paragraph &paragraph) const
        {
            return QStringLiteral("p ") + paragraph.text.text();
        }
        QString operator()(const MarkdownBlock::ListItem &item) const
        {
            // An ordered item shows its own number with a dot, such as "3.", and an item without
            // an ordinal shows "-". This is how the cases check that a list starting at 3 keeps
            // its numbering.
            const QString marker =
                item.ordinal ? QString::number(*item.ordinal) + u'.' : QStringLiteral("-");
            return QStringLiteral("item %1 %2 %3").arg(item.depth).arg(marker, item.text.text());
        }
        QString operator()(const MarkdownBlock::Quote &quote) const
        {
            return QStringLiteral("quote %1 %2").arg(quote.depth).arg(quote.text.text());
        }
        QString operator()(const MarkdownBlock::Code &code) const
        {
            return QStringLiteral("code [%1]").arg(code.code);
        }
        QString operator()(const MarkdownTable &table) const
        {
            QStringList rows;
            for (const MarkdownTableRow &row : table.rows) {
                QStringList cells;
                for (const MarkdownTableCell &cell : row.cells)
                    cells.append(alignmentName(cell.alignment) + cell.text.text());
                // A header row gets an H in front of its bracket, so a header and one body row
                // read "H[<a|<b] [<1|<2]".
                rows.append((row.isHeader ? QStringLiteral("H") : QString()) + u'[' +
                            cells.join(u'|') + u']');
            }
            return QStringLiteral("table ") + rows.join(u' ');
        }
        QString operator()(const MarkdownBlock::Image &image) const
        {
            // Both strings go into one arg() call, which substitutes them in a single pass. With
            // chained calls, a "%1" inside the alt text would swallow the second value. "data"
            // means that bytes are present, not that they decode as a picture.
            return QStringLiteral("image [%1] %2")
                .arg(image.alt, image.data ? QStringLiteral("data") : QStringLiteral("no data"));
        }
        QString operator()(const MarkdownBlock::Rule &) const { return QStringLiteral("rule"); }
    };
    return std::visit(Describer{}, block.content);
}

// Converts to std::string, which GoogleTest prints as readable text when a comparison fails.
std::vector<std::string> describe(const QList<MarkdownBlock> &blocks)
{
    std::vector<std::string> lines;
    for (const MarkdownBlock &block : blocks)
        lines.push_back(describe(block).toStdString());
    return lines;
}

// The default base makes relative addresses such as missing.png resolve to files that are not
// there, so a case that needs a real picture must call MarkdownDocument::blocks() with its own
// folder.
QList<MarkdownBlock> build(const QString &markdown,
                           const FileURL &base = FileURL::fromPath(QStringLiteral("/nonexistent/")))
{
    return MarkdownDocument::blocks(markdown, base, noStop);
}

// Encodes a solid red picture in memory. The returned array stays valid after the local buffer is
// gone, because it is returned by value.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

TEST(MarkdownDocument, BlocksOfEachKind)
{
    struct Case
    {
        const char *name;
        QString markdown;
        std::vector<std::string> expected;
    };
    // A soft break becomes a space and a hard break U+2028, so "a\nb  \nc" reads "a b", U+2028,
    // "c". Nesting raises the depth of list items and quotes, but a heading or list item inside a
    // quote shows no sign of the quote. Without alt text, a remote image gives no block at all,
    // while a missing local one still gives a block with empty alt and no data.
    const Case cases[] = {
        {"empty text", {}, {}},
        {"blank lines only", QStringLiteral("\n\n   \n\t\n"), {}},
        {"styles never split a paragraph", QStringLiteral("a **b** *c* d"), {"p a b c d"}},
        {"soft and hard breaks", QStringLiteral("a\nb  \nc"), {"p a b\u2028c"}},
        {"heading with trailing spaces", QStringLiteral("### Title   "), {"h3 Title"}},
        {"setext heading", QStringLiteral("Title\n==="), {"h1 Title"}},
        {"fenced code keeps indentation and blank lines",
         QStringLiteral("```swift\n  a\n\n  b\n```"),
         {"code [  a\n\n  b]"}},
        {"markdown inside code stays literal",
         QStringLiteral("    **x** <b>\n"),
         {"code [**x** <b>]"}},
        {"empty fence is an empty code block", QStringLiteral("```\n```"), {"code []"}},
        {"thematic break", QStringLiteral("a\n\n***\n\nb"), {"p a", "rule", "p b"}},
        {"ordered list", QStringLiteral("1. a\n2. b"), {"item 1 1. a", "item 1 2. b"}},
        {"ordered list from its start",
         QStringLiteral("3. a\n4. b"),
         {"item 1 3. a", "item 1 4. b"}},
        {"unordered item", QStringLiteral("- a"), {"item 1 - a"}},
        {"unordered inside ordered", QStringLiteral("1. a\n   - b"), {"item 1 1. a", "item 2 - b"}},
        {"ordered inside unordered",
         QStringLiteral("- a\n\n  7. b\n  8. c"),
         {"item 1 - a", "item 2 7. b", "item 2 8. c"}},
        {"loose list items", QStringLiteral("- a\n\n- b"), {"item 1 - a", "item 1 - b"}},
        {"whitespace-only item vanishes", QStringLiteral("- \n- b"), {"item 1 - b"}},
        {"quote inside a quote", QStringLiteral("> a\n>\n> > b"), {"quote 1 a", "quote 2 b"}},
        {"heading inside a quote", QStringLiteral("> # T"), {"h1 T"}},
        {"list item inside a quote", QStringLiteral("> - a"), {"item 1 - a"}},
        {"entities",
         QStringLiteral("&amp; &copy; &#x41; &#65; &foo; &#0; &#xD800;"),
         {"p & \u00A9 A A &foo; \uFFFD \uFFFD"}},
        {"entity with two code points", QStringLiteral("&NotEqualTilde;"), {"p \u2242\u0338"}},
        {"byte-order mark before a heading", QStringLiteral("\uFEFF# Title"), {"h1 Title"}},
        {"raw HTML stays literal", QStringLiteral("<b>x</b>"), {"p <b>x</b>"}},
        {"HTML block stays literal", QStringLiteral("<div>\nx\n</div>"), {"p <div> x </div>"}},
        {"table with alignments",
         QStringLiteral("| a | b | c |\n|---|:-:|--:|\n| 1 | 2 | 3 |"),
         {"table H[<a|=b|>c] [<1|=2|>3]"}},
        {"left marker is leading",
         QStringLiteral("| a | b |\n|:--|---|\n| 1 | 2 |"),
         {"table H[<a|<b] [<1|<2]"}},
        {"short body rows are filled",
         QStringLiteral("| a | b | c |\n|---|---|--:|\n| 1 | 2 |"),
         {"table H[<a|<b|>c] [<1|<2|>]"}},
        {"cell joins text and image alt",
         QStringLiteral("| h |\n|---|\n| x ![pic](http://e.example/p.png) y |"),
         {"table H[<h] [<x pic y]"}},
        {"two tables around a paragraph",
         QStringLiteral("| a |\n|---|\n| 1 |\n\ntext\n\n| b |\n|---|\n| 2 |"),
         {"table H[<a] [<1]", "p text", "table H[<b] [<2]"}},
        {"table inside a list item",
         QStringLiteral("- a\n\n  | x | y |\n  |---|---|\n  | 1 | 2 |"),
         {"item 1 - a", "table H[<x|<y] [<1|<2]"}},
        {"too short delimiter cells stay a paragraph",
         QStringLiteral("|a|b|\n|-|-|"),
         {"p |a|b| |-|-|"}},
        {"remote image with alt",
         QStringLiteral("![a cat](https://e.example/cat.png)"),
         {"image [a cat] no data"}},
        {"remote image without alt", QStringLiteral("![](https://e.example/cat.png)"), {}},
        {"missing local image", QStringLiteral("![gone](missing.png)"), {"image [gone] no data"}},
        {"missing local image without alt",
         QStringLiteral("![](missing.png)"),
         {"image [] no data"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<MarkdownBlock> blocks = build(c.markdown);
        EXPECT_EQ(describe(blocks), c.expected);
        // Ids count from 0 in document order without gaps, even where an item or image was
        // dropped, so an id can stand for the block's index.
        for (qsizetype index = 0; index < blocks.size(); ++index)
            EXPECT_EQ(blocks[index].id, index);
    }
}

TEST(MarkdownDocument, InlineAttributesSurviveTrimmingAndJoining)
{
    using Style = MarkdownInlineStyle;
    // The paragraph starts and ends with two spaces that must vanish, and the table cell mixes a
    // link, an image and plain text that must be joined. Both change the offsets, so the spans
    // below have to follow the final text, not the source.
    const QList<MarkdownBlock> blocks = build(QStringLiteral(
        "  **b** *i* `c` ~~s~~ [l](http://e.example/x) <https://a.example> https://b.example  \n\n"
        "| ***x*** | y |\n|---|---|\n| [z](mailto:me@e.example) ![alt](p.png) w | |"));
    // An assertion that ends the test, because the lines below index both blocks.
    ASSERT_EQ(blocks.size(), 2);

    const auto &paragraph = std::get<MarkdownBlock::Paragraph>(blocks[0].content).text;
    EXPECT_EQ(paragraph.text(), QStringLiteral("b i c s l https://a.example https://b.example"));
    const QList<MarkdownTextSpan> expected = {
        {0, 1, {Style::strong, {}}},
        {2, 1, {Style::emphasis, {}}},
        {4, 1, {Style::code, {}}},
        {6, 1, {Style::strikethrough, {}}},
        {8, 1, {{}, QStringLiteral("http://e.example/x")}},
        {10, 17, {{}, QStringLiteral("https://a.example")}},
    };
    EXPECT_EQ(paragraph.spans(), expected);

    const auto &table = std::get<MarkdownTable>(blocks[1].content);
    ASSERT_EQ(table.rows.size(), 2);
    const MarkdownText &header = table.rows[0].cells[0].text;
    EXPECT_EQ(header.text(), QStringLiteral("x"));
    // Strong and emphasis around the same letter give one span with both flags, not two
    // overlapping spans.
    EXPECT_EQ(header.spans(),
              (QList<MarkdownTextSpan>{{0, 1, {Style::emphasis | Style::strong, {}}}}));
    const MarkdownText &cell = table.rows[1].cells[0].text;
    EXPECT_EQ(cell.text(), QStringLiteral("z alt w"));
    // The alt text "alt" joins the cell as plain text without a span, so the link on "z" is the
    // one span left.
    EXPECT_EQ(cell.spans(),
              (QList<MarkdownTextSpan>{{0, 1, {{}, QStringLiteral("mailto:me@e.example")}}}));
    EXPECT_TRUE(table.rows[1].cells[1].text.isEmpty());
    EXPECT_FALSE(table.rows[1].isHeader);
}

TEST(MarkdownDocument, LocalImages)
{
    TestTree tree({"docs/"});
    const QByteArray png = pngBytes(30, 20);
    tree.write("docs/pic.png", png);
    tree.write("img/a.png", png);
    tree.write("docs/broken.png", "not a picture");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // build must turn it down without such a wait, or this test hangs.
    ASSERT_EQ(::mkfifo(tree.path("docs/fifo.png").constData(), 0600), 0);
    // Sparse, so that it costs no disk space.
    tree.write("docs/huge.png", {});
    // Extends the empty file to a length of 65 MiB, which is enough on its own for the picture to
    // get no data.
    ASSERT_EQ(::truncate(tree.path("docs/huge.png").constData(), off_t{65} * 1024 * 1024), 0);

    // Relative addresses start from docs/, so ../img/a.png climbs out of it, while the last image
    // names docs/pic.png a second time by its absolute address.
    const QList<MarkdownBlock> blocks = MarkdownDocument::blocks(
        QStringLiteral("one ![pic](pic.png) two\n\n![up](../img/a.png)\n\n![broken](broken.png)\n\n"
                       "![fifo](fifo.png)\n\n![zero](/dev/zero)\n\n![huge](huge.png)\n\n"
                       "![folder](.)\n\n![absolute](file://%1)")
            .arg(QString::fromUtf8(tree.path("docs/pic.png"))),
        tree.url("docs/"), noStop);
    // A picture in the middle of a paragraph splits it, so the first source line gives three
    // blocks. That puts pic at index 1, up at 3, broken at 4 and absolute at 9, the indexes used
    // below.
    ASSERT_EQ(describe(blocks),
              (std::vector<std::string>{"p one", "image [pic] data", "p two", "image [up] data",
                                        "image [broken] data", "image [fifo] no data",
                                        "image [zero] no data", "image [huge] no data",
                                        "image [folder] no data", "image [absolute] data"}));
    const auto image = [&](int index) {
        return std::get<MarkdownBlock::Image>(blocks[index].content);
    };
    EXPECT_EQ(image(1).data, png);
    EXPECT_EQ(image(1).size, QSize(30, 20));
    EXPECT_EQ(image(3).size, QSize(30, 20));
    // The bytes of a file that is no picture are still handed over, but no size can be read from
    // them, so the size stays the invalid QSize().
    EXPECT_EQ(image(4).size, QSize());
    // Compares addresses, not contents: the relative and the absolute name of one file must share
    // a single buffer. The lambda returns copies, but copies of a QByteArray share their storage
    // until one is modified.
    EXPECT_EQ(image(9).data->constData(), image(1).data->constData());
}

TEST(MarkdownDocument, APictureNamedManyTimesIsReadOnce)
{
    TestTree tree;
    tree.write("pic.png", pngBytes(4, 4));
    QString markdown;
    // Two spellings of one file in each of 1000 paragraphs give 2000 image blocks, with no text
    // block between them.
    for (int index = 0; index < 1000; ++index)
        markdown += QStringLiteral("![p%1](pic.png) ![p%1](./pic.png)\n\n").arg(index);
    const QList<MarkdownBlock> blocks =
        MarkdownDocument::blocks(markdown, tree.url("pic.png").deletingLastPathComponent(), noStop);
    ASSERT_EQ(blocks.size(), 2000);
    const std::optional<QByteArray> &first = std::get<MarkdownBlock::Image>(blocks[0].content).data;
    ASSERT_TRUE(first.has_value());
    for (const MarkdownBlock &block : blocks) {
        const std::optional<QByteArray> &data = std::get<MarkdownBlock::Image>(block.content).data;
        ASSERT_TRUE(data.has_value());
        // Equal contents would also result from 2000 separate reads; the same address shows that
        // the blocks share one buffer. ASSERT ends the test at the first mismatch instead of
        // reporting up to 2000.
        ASSERT_EQ(data->constData(), first->constData());
    }
}

TEST(MarkdownImageFiles, LimitsPerFileAndPerDocumentInOrder)
{
    TestTree tree;
    tree.write("a", QByteArray(10, 'a'));
    tree.write("b", QByteArray(11, 'b'));
    tree.write("c", QByteArray(10, 'c'));
    tree.write("d", QByteArray(10, 'd'));
    // At most 10 bytes per file and 25 per document. "a" brings the total to 10, and "b" is
    // refused with 11 bytes and not charged, since "c" still fits and makes 20. "d" would make 30
    // and is refused. The second "a" succeeds because it was already loaded and costs nothing
    // more.
    MarkdownImageFiles files(10, 25);
    struct Case
    {
        const char *name;
        bool hasData;
    };
    const Case order[] = {{"a", true}, {"b", false}, {"c", true}, {"d", false}, {"a", true}};
    for (const Case &c : order) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.image(tree.url(c.name)).data.has_value(), c.hasData);
    }
}

// A document of 20,000 short paragraphs and one table, each about 1 MiB.
QString manyBlocks()
{
    QString markdown;
    // The field width of 5 pads the index with spaces, so all paragraphs have the same length.
    for (int index = 0; index < 20'000; ++index)
        markdown += QStringLiteral("Paragraph %1 has *some* words in it.\n\n").arg(index, 5);
    return markdown;
}

// The size is counted in QChars, which equals the UTF-8 byte count because the text is pure ASCII.
// At 22 characters a row, this makes more than 47,000 rows.
QString largeTable()
{
    QString markdown = QStringLiteral("| a | b | c |\n|---|---|---|\n");
    while (markdown.size() < qsizetype{1024} * 1024)
        markdown += QStringLiteral("| one | two | three |\n");
    return markdown;
}

TEST(MarkdownDocument, StopsBetweenParserCallbacks)
{
    // One document has many blocks and the other a single huge one, so checking for a stop just
    // between top-level blocks would fail on the table.
    const QString documents[] = {manyBlocks(), largeTable()};
    for (const QString &markdown : documents) {
        // A stop request cannot be withdrawn, so each document needs a fresh source and its own
        // count.
        std::stop_source stop;
        int callbacks = 0;
        const auto parse = [&] {
            (void)parseMarkdownRuns(markdown, FileURL::fromPath(QStringLiteral("/")),
                                    stop.get_token(), [&] {
                                        // The request is made from inside callback 1000, at an
                                        // exact point on the parsing thread, so the result does
                                        // not depend on timing.
                                        if (++callbacks == 1000)
                                            stop.request_stop();
                                    });
        };
        EXPECT_THROW(parse(), OperationCancelled);
        // The callback after the request is refused, long before the tens of thousands the
        // document needs.
        EXPECT_EQ(callbacks, 1000);
    }
}

TEST(MarkdownDocument, AStoppedBuildGivesNoBlocks)
{
    std::stop_source stop;
    stop.request_stop();
    // A stop requested beforehand must end in an exception. An empty list would look the same as
    // the result for an empty document.
    EXPECT_THROW((void)MarkdownDocument::blocks(
                     manyBlocks(), FileURL::fromPath(QStringLiteral("/")), stop.get_token()),
                 OperationCancelled);
}

} // namespace
} // namespace Bifold
