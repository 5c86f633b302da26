/*
 * Tests how Markdown is drawn at three levels: the style rules as plain functions, the geometry of
 * single blocks, and a shown list that receives mouse and key events. Markdown text goes through
 * build(), so these tests also depend on how the parser splits a document into blocks. A rendering
 * gets its width from layOut() before its rectangles are read. In the list tests, show() has to
 * come first, because the helpers that find and click text need a window and laid-out rows.
 */
#include "QuickViewer/MarkdownDocument.h"
#include "QuickViewer/Views/MarkdownBlockList.h"
#include "QuickViewer/Views/MarkdownBlockRendering.h"
#include "QuickViewer/Views/MarkdownBlockStyle.h"
#include "QuickViewer/Views/MarkdownTableColumns.h"
#include "TestSupport/TestTree.h"

#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace Bifold {
namespace {

namespace Style = MarkdownBlockStyle;
using Testing::TestTree;

// A default-constructed token has no stop state, so a build given it cannot be cancelled.
const std::stop_token noStop;

QList<MarkdownBlock> build(const QString &markdown,
                           const FileURL &base = FileURL::fromPath(QStringLiteral("/nonexistent/")))
{
    return MarkdownDocument::blocks(markdown, base, noStop);
}

// The last block of a document.
MarkdownBlock blockOf(const QString &markdown)
{
    // An empty result is recorded as a failure without ending the test; the rule returned in its
    // place keeps the caller from reading the last element of an empty list.
    const QList<MarkdownBlock> blocks = build(markdown);
    EXPECT_FALSE(blocks.isEmpty());
    return blocks.isEmpty() ? MarkdownBlock{0, MarkdownBlock::Rule{}} : blocks.last();
}

// Encodes a plain blue picture in memory, so that a test can have valid PNG data of a chosen size
// without a file in the source tree.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The data is a single pixel while the stated size is free to differ. A test that sees the stated
// size in the geometry thus knows that layout does not take it from the decoded pixels.
MarkdownBlock picture(QSize size)
{
    return {0, MarkdownBlock::Image{QStringLiteral("alt"), pngBytes(1, 1), size}};
}

TEST(MarkdownBlockStyle, FittedPictureSizes)
{
    struct Case
    {
        QSizeF image;
        QSizeF drawn;
    };
    // A picture is only ever scaled down here, with its proportions kept: 1280 by 400 is halved to
    // be 640 wide, 300 by 960 is cut to a third to be 320 tall, and 100 by 100 stays as it is.
    // Without any width the result is a default QSizeF, which is invalid.
    const Case cases[] = {
        {{1280, 400}, {640, 200}},
        {{100, 100}, {100, 100}},
        {{300, 960}, {100, 320}},
        {{0, 10}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Style::fittedImageSize(c.image), c.drawn)
            << c.image.width() << "x" << c.image.height();
        if (!c.drawn.isEmpty()) {
            MarkdownBlockRendering rendering(picture(c.image.toSize()), QFont(), QPalette());
            // At 1000 the layout is wider than the widest expected picture, 640, so the result
            // shows the fit alone.
            rendering.layOut(1000);
            EXPECT_EQ(rendering.pictureRect(), QRectF(QPointF(0, 0), c.drawn));
            EXPECT_EQ(rendering.height(), c.drawn.height());
        }
    }
}

TEST(MarkdownBlockStyle, MarkersIndentsAndHeadingStyles)
{
    EXPECT_EQ(Style::listMarker(10), QStringLiteral("10."));
    EXPECT_EQ(Style::listMarker(std::nullopt), QStringLiteral("\u2022"));
    // Levels count from one and the first is not indented. The third list level stands at 32,
    // which is two steps of 16; the second quote level stands at 12.
    EXPECT_EQ(Style::listIndent(1), 0);
    EXPECT_EQ(Style::listIndent(3), 32);
    EXPECT_EQ(Style::quoteIndent(1), 0);
    EXPECT_EQ(Style::quoteIndent(2), 12);
    EXPECT_EQ(Style::headingStyle(5), Style::TextStyle::headline);
    EXPECT_EQ(Style::headingStyle(4), Style::TextStyle::headline);
    EXPECT_EQ(Style::headingStyle(6), Style::TextStyle::headline);
    // Only the order of the sizes is checked, so the scales may be tuned as long as each heading
    // compared here stays larger than the next.
    EXPECT_GT(Style::sizeScale(Style::headingStyle(1)), Style::sizeScale(Style::headingStyle(2)));
    EXPECT_GT(Style::sizeScale(Style::headingStyle(3)), Style::sizeScale(Style::headingStyle(4)));

    // Each weaker emphasis has to be more transparent than the one before it, whatever colour the
    // palette gives.
    const QPalette palette;
    EXPECT_GT(Style::color(palette, Style::Emphasis::secondary).alphaF(),
              Style::color(palette, Style::Emphasis::tertiary).alphaF());
    EXPECT_GT(Style::color(palette, Style::Emphasis::tertiary).alphaF(),
              Style::color(palette, Style::Emphasis::quaternary).alphaF());
}

TEST(MarkdownBlockStyle, OnlyWebAndMailLinksAreFollowed)
{
    struct Case
    {
        const char *link;
        bool followed;
    };
    // Schemes match in any case, since QUrl lowers them when it parses. Links without a scheme are
    // refused along with the foreign ones, so neither a relative name nor an absolute path is
    // followed.
    const Case cases[] = {
        {"https://a.example/x", true},
        {"HTTP://a.example", true},
        {"MAILTO:me@a.example", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"other.md", false},
        {"/etc/passwd", false},
        {"ftp://a.example", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Style::isFollowableLink(QUrl(QString::fromUtf8(c.link))), c.followed) << c.link;
}

TEST(MarkdownBlockRendering, BlockGeometry)
{
    const QFont font;
    const QPalette palette;

    MarkdownBlockRendering ordered(blockOf(QStringLiteral("10. ten")), font, palette);
    ordered.layOut(400);
    EXPECT_EQ(ordered.marker(), QStringLiteral("10."));
    EXPECT_EQ(ordered.markerRect().left(), 0);

    // blockOf() returns the last block, here the item c at the third level. Its marker is
    // therefore expected at listIndent(3), 32, and its text starts one markerSpacing after the
    // marker ends.
    MarkdownBlockRendering deep(blockOf(QStringLiteral("- a\n  - b\n    - c")), font, palette);
    deep.layOut(400);
    EXPECT_EQ(deep.marker(), QStringLiteral("\u2022"));
    EXPECT_EQ(deep.markerRect().left(), 32);
    EXPECT_EQ(deep.documentRect().left(), deep.markerRect().right() + Style::markerSpacing);

    // The nested quote is a block of its own. Its bar stands at quoteIndent(2), 12, is as tall as
    // the text beside it, and the text begins quoteInset to the right of the bar's left edge.
    const QList<MarkdownBlock> quotes = build(QStringLiteral("> a\n>\n> > b"));
    ASSERT_EQ(quotes.size(), 2);
    MarkdownBlockRendering outer(quotes[0], font, palette);
    MarkdownBlockRendering inner(quotes[1], font, palette);
    outer.layOut(400);
    inner.layOut(400);
    EXPECT_EQ(outer.barRect().left(), 0);
    EXPECT_EQ(inner.barRect().left(), 12);
    EXPECT_EQ(inner.barRect().width(), Style::quoteBarWidth);
    EXPECT_EQ(inner.barRect().height(), inner.documentRect().height());
    EXPECT_EQ(inner.documentRect().left(), 12 + Style::quoteInset);

    // Levels 4 to 6 share the headline style: the body size, bold.
    QFont headline;
    for (const char *heading : {"#### h", "##### h", "###### h"}) {
        MarkdownBlockRendering rendering(blockOf(QString::fromUtf8(heading)), font, palette);
        const QFont drawn = rendering.document()->defaultFont();
        EXPECT_EQ(drawn.pointSizeF(), font.pointSizeF()) << heading;
        EXPECT_EQ(drawn.weight(), QFont::Bold) << heading;
    }
    // A first-level heading must come out more than half as large again as the body: with a body
    // of 10 points, above 15.
    MarkdownBlockRendering title(blockOf(QStringLiteral("# h")), font, palette);
    EXPECT_GT(title.document()->defaultFont().pointSizeF(), font.pointSizeF() * 1.5);
}

TEST(MarkdownBlockRendering, CodeTablesAndAltText)
{
    const QFont font;
    const QPalette palette;

    // Between the fences nothing is interpreted: asterisks and tags stay as typed, and the empty
    // line and the leading spaces survive. The box takes the full 400 of the layout, unlike that
    // of a table below.
    MarkdownBlockRendering code(blockOf(QStringLiteral("```\n**x** <b>\n\n  y\n```")), font,
                                palette);
    code.layOut(400);
    EXPECT_EQ(code.kind(), MarkdownBlockRendering::Kind::code);
    EXPECT_EQ(code.document()->toPlainText(), QStringLiteral("**x** <b>\n\n  y"));
    EXPECT_EQ(code.backgroundRect().width(), 400);
    EXPECT_EQ(code.documentRect().topLeft(), QPointF(Style::boxPadding, Style::boxPadding));

    const MarkdownBlock tableBlock =
        blockOf(QStringLiteral("| name | size |\n|---|--:|\n| a | 1 |\n| bbbbbbbb | 22 |"));
    const auto &table = std::get<MarkdownTable>(tableBlock.content);
    // The columns are measured once for the whole table and shared by its rows. Rows that measured
    // only their own cells would not line up.
    const auto columns = std::make_shared<const MarkdownTableColumns>(table, font);
    // Row 0 is the header and row 2 the second body row, whose first cell is the widest of its
    // column.
    MarkdownBlockRendering header(table, 0, columns, font, palette);
    MarkdownBlockRendering body(table, 2, columns, font, palette);
    header.layOut(600);
    body.layOut(600);
    ASSERT_EQ(header.kind(), MarkdownBlockRendering::Kind::tableRow);
    // Each table row is drawn as a text table in a document of its own, found as the first child
    // frame of the root. That is why the cell is always looked up in grid row 0, and why the kind
    // is asserted before this is used.
    const auto cellOf = [](const MarkdownBlockRendering &row, int column) {
        auto *grid =
            qobject_cast<QTextTable *>(row.document()->rootFrame()->childFrames().value(0));
        return grid->cellAt(0, column);
    };
    const auto weightAt = [&](const MarkdownBlockRendering &row, int column) {
        // charFormat() describes the character before the cursor, so the cursor first steps over
        // one.
        QTextCursor cursor = cellOf(row, column).firstCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat().fontWeight();
    };
    EXPECT_EQ(weightAt(header, 0), QFont::DemiBold);
    EXPECT_EQ(weightAt(body, 0), QFont::Normal);
    // The mask drops the vertical part of the alignment, leaving the right alignment that the
    // "--:" of the second column asks for.
    EXPECT_EQ(cellOf(body, 1).firstCursorPosition().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // The rows share their columns, measured by the widest cell, and their box hugs the table.
    const auto cellLeft = [](const MarkdownBlockRendering &row, int column, auto cell) {
        return row.document()
            ->documentLayout()
            ->blockBoundingRect(cell(row, column).firstCursorPosition().block())
            .left();
    };
    EXPECT_EQ(cellLeft(header, 1, cellOf), cellLeft(body, 1, cellOf));
    EXPECT_EQ(header.backgroundRect().width(), body.backgroundRect().width());
    // Laid out at 600, the box must stay under half of that, which a box stretched to the full
    // width would not.
    EXPECT_LT(header.backgroundRect().width(), 300);
    EXPECT_EQ(header.backgroundRect().height(), header.height());

    struct AltCase
    {
        const char *name;
        MarkdownBlock::Image image;
        MarkdownBlockRendering::Kind kind;
    };
    // A picture falls back to its alternative text when there is no data, when the data does not
    // decode, or when its stated size has no area, even though the data itself is valid. With
    // neither picture nor text the block is empty and takes no height.
    const AltCase alts[] = {
        {"no data",
         {QStringLiteral("a cat"), std::nullopt, {}},
         MarkdownBlockRendering::Kind::text},
        {"undecodable data",
         {QStringLiteral("a cat"), QByteArray("x"), {}},
         MarkdownBlockRendering::Kind::text},
        {"zero height",
         {QStringLiteral("a cat"), pngBytes(1, 1), QSize(10, 0)},
         MarkdownBlockRendering::Kind::text},
        {"no alt", {QString(), std::nullopt, {}}, MarkdownBlockRendering::Kind::empty},
    };
    for (const AltCase &c : alts) {
        SCOPED_TRACE(c.name);
        MarkdownBlockRendering rendering({0, c.image}, font, palette);
        rendering.layOut(400);
        EXPECT_EQ(rendering.kind(), c.kind);
        if (c.kind == MarkdownBlockRendering::Kind::text) {
            EXPECT_EQ(rendering.document()->toPlainText(), QStringLiteral("a cat"));
            // The fallback text is drawn in the secondary colour, which sets it apart from the
            // body text.
            QTextCursor cursor(rendering.document());
            cursor.movePosition(QTextCursor::NextCharacter);
            EXPECT_EQ(cursor.charFormat().foreground().color(),
                      Style::color(palette, Style::Emphasis::secondary));
        } else {
            EXPECT_EQ(rendering.height(), 0);
        }
    }
}

TEST(MarkdownTableColumns, NarrowColumnsKeepTheirWidthWhenTheTableShrinks)
{
    const MarkdownBlock block = blockOf(QStringLiteral(
        "| n | a long header |\n|---|---|\n| 1 | a cell with many words that needs room |"));
    const MarkdownTableColumns columns(std::get<MarkdownTable>(block.content), QFont());
    // So much width is offered that no column has to shrink, which yields the natural widths to
    // compare against.
    const QList<qreal> natural = columns.widths(100'000);
    ASSERT_EQ(natural.size(), 2);
    EXPECT_LT(natural[0], natural[1]);
    // Two columns have one gap between them, and the box adds its padding on both sides.
    EXPECT_EQ(columns.tableWidth(100'000),
              natural[0] + natural[1] + Style::tableColumnSpacing + 2 * Style::boxPadding);

    // Leaves room for the first column and about half of the second. With natural widths of, say,
    // 10 and 300, narrow is 160.
    const qreal narrow = natural[0] + natural[1] / 2;
    const QList<qreal> shrunk = columns.widths(narrow);
    EXPECT_EQ(shrunk[0], natural[0]);
    // The second column bears the whole loss: it gets what remains after padding, gap and first
    // column, rounded down. In the same example that is 150 less the padding and the gap.
    EXPECT_EQ(shrunk[1],
              std::floor(narrow - 2 * Style::boxPadding - Style::tableColumnSpacing - natural[0]));
}

// Records the links the desktop was asked to open.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in the order of opening, so a test can compare the whole list and notice an extra link
    // as well as a missing one.
    QList<QUrl> opened;

    // Called by name as the URL handler.
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
};

// GoogleTest builds a new fixture for each test, so each starts with a fresh list without blocks,
// selection or decoded pictures.
class MarkdownBlockListTest : public testing::Test
{
protected:
    void show(const QString &markdown,
              const FileURL &base = FileURL::fromPath(QStringLiteral("/nonexistent/")))
    {
        m_list.resize(500, 400);
        m_list.setBlocks(build(markdown, base));
        m_list.show();
        // A failed assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
        waitForLayout();
    }

    // Layout counts as done once the last row has a valid rectangle. An empty list has no such
    // row, so it passes at once.
    void waitForLayout()
    {
        const int last = m_list.model()->rowCount() - 1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return last < 0 || m_list.visualRect(m_list.model()->index(last, 0)).isValid(); },
            5000));
    }

    // A point inside the first character of a block's text, in the window's coordinates.
    QPoint textPoint(int row, int character = 0)
    {
        // Builds the point from the inside out: the character within its line, the line within the
        // text layout, the layout within the document, the document within the block, and the
        // block within the viewport. Only the first text block of the document is searched, so the
        // character index counts from its start.
        MarkdownBlockRendering *block = m_list.rendering(row);
        const QTextBlock first = block->document()->firstBlock();
        const QTextLine line = first.layout()->lineForTextPosition(character);
        const qreal x = line.cursorToX(character) + 2;
        const QPointF inBlock = block->documentRect().topLeft() + first.layout()->position() +
                                QPointF(x, line.y() + line.height() / 2);
        // Mouse events go to the window, which is the list itself, so viewport coordinates have to
        // be mapped to it.
        return m_list.viewport()->mapTo(&m_list,
                                        m_list.blockRect(row).topLeft() + inBlock.toPoint());
    }

    void click(QPoint point)
    {
        // Sent to the window rather than to a widget, so that Qt itself finds the target under the
        // point as it does for a real click.
        QTest::mouseClick(m_list.windowHandle(), Qt::LeftButton, {}, point);
    }

    MarkdownBlockList m_list;
};

TEST_F(MarkdownBlockListTest, ModelRowsAndAccessibleTexts)
{
    show(QStringLiteral("# Title\n\n![](pic.png)\n\n![a cat](pic.png)\n\n---"));
    // The tester checks the model's consistency from here on and aborts the run at the first
    // fault.
    QAbstractItemModelTester tester(m_list.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m_list.model()->rowCount(), 4);
    const auto accessible = [&](int row) {
        return m_list.model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    };
    // Screen readers get the heading without its number sign, a generic word for a picture without
    // alternative text, and the alternative text where there is one.
    EXPECT_EQ(accessible(0), QStringLiteral("Title"));
    EXPECT_EQ(accessible(1), QStringLiteral("Image"));
    EXPECT_EQ(accessible(2), QStringLiteral("a cat"));
}

TEST_F(MarkdownBlockListTest, BlocksStackWithSpacingAndPadding)
{
    show(QStringLiteral("one\n\ntwo\n\n| a |\n|---|\n| 1 |\n| 2 |\n\nthree"));
    // A table has a row of the list per table row; its rows meet inside their box.
    ASSERT_EQ(m_list.model()->rowCount(), 6);
    // QRect::bottom() is one less than top plus height. Rows that meet would seem to overlap by a
    // pixel, so the sum is used: a row at 10 with height 20 ends at 30, where the next begins.
    const auto bottom = [&](int row) {
        return m_list.blockRect(row).top() + m_list.blockRect(row).height();
    };
    // Rows 0 and 1 are the paragraphs, 2 to 4 the table with its header first, and 5 the last
    // paragraph. The spacing falls around the table but not between its rows.
    EXPECT_EQ(m_list.blockRect(0).topLeft(), QPoint(Style::listPadding, Style::listPadding));
    EXPECT_EQ(m_list.blockRect(1).top(), bottom(0) + Style::blockSpacing);
    EXPECT_EQ(m_list.blockRect(2).top(), bottom(1) + Style::blockSpacing);
    EXPECT_EQ(m_list.blockRect(3).top(), bottom(2));
    EXPECT_EQ(m_list.blockRect(4).top(), bottom(3));
    EXPECT_EQ(m_list.blockRect(5).top(), bottom(4) + Style::blockSpacing);
    EXPECT_EQ(m_list.blockRect(0).width(), m_list.viewport()->width() - 2 * Style::listPadding);
    EXPECT_EQ(m_list.model()->index(3, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("1"));
}

TEST_F(MarkdownBlockListTest, OnlyWebAndMailLinksOpen)
{
    LinkRecorder recorder;
    const QString schemes[] = {QStringLiteral("https"), QStringLiteral("mailto"),
                               QStringLiteral("javascript"), QStringLiteral("file")};
    // The unwanted schemes get the recorder too, so that a link opened by mistake shows up in the
    // list instead of reaching the desktop.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    show(QStringLiteral("[web](https://a.example/x)\n\n[mail](MAILTO:me@a.example)\n\n"
                        "[script](javascript:alert(1))\n\n[local](file:///etc/passwd)\n\n"
                        "[relative](other.md)\n\nplain [web](https://b.example/) text"));
    // The first five rows each begin with their link, so the default point, inside the first
    // character, hits it.
    for (int row = 0; row < 5; ++row)
        click(textPoint(row));
    // Plain text beside a link opens nothing.
    click(textPoint(5));
    // Comparing the whole list also proves that the other clicks opened nothing. The mail link
    // arrives with its scheme in lower case.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("https://a.example/x")),
                                            QUrl(QStringLiteral("mailto:me@a.example"))}));
    // Handlers are registered for the whole process, so they are removed before other tests run.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(MarkdownBlockListTest, SelectsAndCopiesTheTextOfOneBlock)
{
    show(QStringLiteral("first *block* here\n\nsecond block"));
    // Cleared so that text left from before cannot pass for the copy.
    QApplication::clipboard()->clear();

    // A drag from the first block into the second selects to the end of the first only.
    QWindow *window = m_list.windowHandle();
    // Character 6 is the b of "block", counted in the drawn text, where the asterisks are gone.
    QTest::mousePress(window, Qt::LeftButton, {}, textPoint(0, 6));
    QTest::mouseMove(window, textPoint(1, 3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, textPoint(1, 3));
    EXPECT_EQ(m_list.selectedText(), QStringLiteral("block here"));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("block here"));

    // Character 8 is the l of "block", and a double click selects the word around it.
    QTest::mouseDClick(window, Qt::LeftButton, {}, textPoint(1, 8));
    EXPECT_EQ(m_list.selectedText(), QStringLiteral("block"));

    // A click elsewhere clears the selection.
    click(QPoint(m_list.width() / 2, m_list.height() - 5));
    EXPECT_TRUE(m_list.selectedText().isEmpty());
}

TEST_F(MarkdownBlockListTest, PicturesDecodeWhenShownAndAreDroppedFarAway)
{
    TestTree tree;
    tree.write("pic.png", pngBytes(1280, 400));
    QString markdown;
    // The paragraphs take rows 0 to 199, which puts the picture in row 200, far below the visible
    // part.
    for (int index = 0; index < 200; ++index)
        markdown += QStringLiteral("Paragraph %1\n\n").arg(index);
    markdown += QStringLiteral("![end](pic.png)");
    show(markdown, tree.url("pic.png").deletingLastPathComponent());
    const int pictureRow = 200;
    // The row is already a picture before any pixels are decoded, because the build has read the
    // size from the file.
    ASSERT_EQ(m_list.rendering(pictureRow)->kind(), MarkdownBlockRendering::Kind::picture);
    MarkdownBlockDelegate *delegate = m_list.blockDelegate();
    EXPECT_FALSE(delegate->hasPicture(pictureRow));

    // The spy has to exist before the scroll that brings the picture into view, or it could miss
    // the signal.
    QSignalSpy decoded(delegate, &MarkdownBlockDelegate::pictureDecoded);
    m_list.verticalScrollBar()->setValue(m_list.verticalScrollBar()->maximum());
    ASSERT_TRUE(decoded.wait(5000));
    EXPECT_EQ(decoded.first().first().toInt(), pictureRow);
    ASSERT_TRUE(delegate->hasPicture(pictureRow));
    // 1280 by 400 is fitted to 640 by 200, and the row keeps that height although the list was
    // sized to only 500.
    EXPECT_EQ(m_list.blockRect(pictureRow).height(), 200);

    m_list.verticalScrollBar()->setValue(0);
    // repaint() paints before it returns, so the picture must be gone by the end of this paint,
    // without a turn of the event loop.
    m_list.viewport()->repaint();
    EXPECT_FALSE(delegate->hasPicture(pictureRow));
}

TEST_F(MarkdownBlockListTest, APictureWhosePixelsDoNotDecodeShowsItsAltText)
{
    // The header is whole, so the build reads a size; the end of the pixels is gone.
    TestTree tree;
    const QByteArray whole = pngBytes(100, 50);
    // The closing chunk of a PNG takes 12 bytes, so cutting 30 also removes 18 bytes from what
    // stands before it.
    tree.write("broken.png", whole.left(whole.size() - 30));
    const QList<MarkdownBlock> blocks = build(QStringLiteral("![broken picture](broken.png)"),
                                              tree.url("broken.png").deletingLastPathComponent());
    ASSERT_EQ(std::get<MarkdownBlock::Image>(blocks[0].content).size, QSize(100, 50));

    // Connected before the list is shown, since decoding may fail while show() is still waiting.
    QSignalSpy resized(m_list.blockDelegate(), &QAbstractItemDelegate::sizeHintChanged);
    show(QStringLiteral("![broken picture](broken.png)"),
         tree.url("broken.png").deletingLastPathComponent());
    // wait() sees only new signals, so one that has already come is looked for first.
    ASSERT_TRUE(resized.count() > 0 || resized.wait(5000));
    MarkdownBlockRendering *block = m_list.rendering(0);
    ASSERT_EQ(block->kind(), MarkdownBlockRendering::Kind::text);
    EXPECT_EQ(block->document()->toPlainText(), QStringLiteral("broken picture"));
    // The row was 50 tall for the picture. The rendering changes first and the list may lay out
    // its rows later, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_list.blockRect(0).height() < 50; }, 5000));
}

TEST_F(MarkdownBlockListTest, RowsFollowTheWidth)
{
    // One long paragraph, so that its height depends on where the lines break.
    show(QStringLiteral("word ").repeated(200));
    const int wide = m_list.blockRect(0).height();
    m_list.resize(250, 400);
    // Half the width needs more lines. The list may lay out again only after the resize has
    // returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_list.blockRect(0).height() > wide; }, 5000));
    EXPECT_EQ(m_list.blockRect(0).width(), m_list.viewport()->width() - 2 * Style::listPadding);
}

} // namespace
} // namespace Bifold

#include "MarkdownBlockViewsTests.moc"
