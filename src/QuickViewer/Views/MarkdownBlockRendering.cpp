/*
 * Builds, lays out and draws one Markdown block or one table row. The constructor chooses the
 * kind, puts text into a small document and records how far it is inset for a marker, bar or box;
 * rules and pictures have no document. layOut() has to give a width before the document's height,
 * rectangles and hit tests can be relied on. Points and rectangles are in the block's own
 * coordinates, so the document's offset is subtracted for hit tests and added for drawing. A
 * picture can later turn into its alt text, which changes its kind and height.
 */
#include "MarkdownBlockRendering.h"

#include "QuickViewer/Views/MarkdownBlockStyle.h"
#include "QuickViewer/Views/MarkdownTableColumns.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <variant>

namespace Bifold {

namespace {

namespace Style = MarkdownBlockStyle;

// A QFont has its size either in points or in pixels, and the one not in use reads as -1, so the
// one set is scaled. At a scale of 1.5, 10 points become 15, and 13 pixels become 20, rounded from
// 19.5.
[[nodiscard]] QFont styledFont(const QFont &body, Style::TextStyle style)
{
    QFont font = body;
    const qreal scale = Style::sizeScale(style);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * scale));
    if (Style::isBold(style))
        font.setWeight(QFont::Bold);
    return font;
}

// The system's fixed font brings its own size, which is replaced by the body's so that code
// matches the text around it.
[[nodiscard]] QFont monospacedFont(const QFont &body)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (body.pointSizeF() > 0)
        font.setPointSizeF(body.pointSizeF());
    else
        font.setPixelSize(body.pixelSize());
    return font;
}

[[nodiscard]] std::unique_ptr<QTextDocument> newDocument(const QFont &font)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // The default margin of 4 would add to the insets and spacing that are set elsewhere.
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    // Long code lines and long words wrap: the list never scrolls sideways.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    return document;
}

// The characters of a Markdown text with its inline styles, over a base format. The text is
// inserted as text, never as markup.
void insertMarkdownText(QTextCursor &cursor, const MarkdownText &text, const QTextCharFormat &base,
                        const QFont &monospaced, const QPalette &palette)
{
    // Characters before this index are in the document. The spans must come in ascending order
    // without overlapping. In "see docs now" with a span at 4 of length 4, "see " goes in plain,
    // "docs" styled, and " now" plain after the loop.
    qsizetype inserted = 0;
    const QString &characters = text.text();
    const auto insertPlain = [&](qsizetype end) {
        if (end > inserted)
            cursor.insertText(characters.mid(inserted, end - inserted), base);
        inserted = std::max(inserted, end);
    };
    for (const MarkdownTextSpan &span : text.spans()) {
        insertPlain(span.start);
        // Each span starts from the base again, so styles add up within a span but do not leak
        // into the next.
        QTextCharFormat format = base;
        const MarkdownInlineStyles styles = span.attributes.styles;
        if (styles.testFlag(MarkdownInlineStyle::emphasis))
            format.setFontItalic(true);
        if (styles.testFlag(MarkdownInlineStyle::strong))
            format.setFontWeight(QFont::Bold);
        if (styles.testFlag(MarkdownInlineStyle::code)) {
            // Only the family is exchanged; the size still comes from the document's font, so that
            // code in a heading is as large as the heading.
            format.setFontFamilies(QStringList{monospaced.family()});
            format.setFontStyleHint(QFont::Monospace);
            format.setFontFixedPitch(true);
        }
        if (styles.testFlag(MarkdownInlineStyle::strikethrough))
            format.setFontStrikeOut(true);
        if (!span.attributes.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(span.attributes.link);
            format.setFontUnderline(true);
            format.setForeground(palette.color(QPalette::Link));
        }
        cursor.insertText(characters.mid(span.start, span.length), format);
        inserted = span.start + span.length;
    }
    insertPlain(characters.size());
}

[[nodiscard]] Qt::Alignment cellAlignment(MarkdownTableAlignment alignment)
{
    switch (alignment) {
    case MarkdownTableAlignment::center:
        return Qt::AlignHCenter;
    case MarkdownTableAlignment::trailing:
        return Qt::AlignRight;
    case MarkdownTableAlignment::leading:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

MarkdownBlockRendering::MarkdownBlockRendering(const MarkdownBlock &block, const QFont &font,
                                               const QPalette &palette)
    : m_font(font)
    , m_palette(palette)
{
    const QColor primary = Style::color(palette, Style::Emphasis::primary);
    std::visit(
        [&](const auto &content) {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, MarkdownBlock::Heading>) {
                buildText(content.text, styledFont(font, Style::headingStyle(content.level)),
                          primary);
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Paragraph>) {
                buildText(content.text, font, primary);
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::ListItem>) {
                m_marker = Style::listMarker(content.ordinal);
                const qreal indent = Style::listIndent(content.depth);
                // With an indent of 20, a marker 9 wide and a spacing of 6 the text starts at 35.
                // Wrapped lines start there too, since the marker is drawn outside the document.
                m_documentLeft =
                    indent + QFontMetricsF(font).horizontalAdvance(m_marker) + Style::markerSpacing;
                buildText(content.text, font, primary);
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Quote>) {
                m_barLeft = Style::quoteIndent(content.depth);
                m_documentLeft = m_barLeft + Style::quoteInset;
                buildText(content.text, font, primary);
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Code>) {
                m_kind = Kind::code;
                m_document = newDocument(monospacedFont(font));
                QTextCursor cursor(m_document.get());
                cursor.insertText(content.code);
                // The left and right insets narrow the text in layOut(); the padding below it is
                // added in backgroundRect().
                m_documentLeft = Style::boxPadding;
                m_documentTop = Style::boxPadding;
                m_documentRightInset = Style::boxPadding;
            } else if constexpr (std::is_same_v<Content, MarkdownTable>) {
                Q_ASSERT_X(false, "MarkdownBlockRendering", "a table is drawn by its rows");
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Image>) {
                // Kept even when there is a picture, because the bytes may turn out not to decode
                // and dropPicture() then needs it.
                m_alt = content.alt;
                const QSizeF fitted = Style::fittedImageSize(QSizeF(content.size));
                if (content.data && !fitted.isEmpty()) {
                    m_kind = Kind::picture;
                    m_pictureSize = fitted;
                } else {
                    buildAlt(content.alt);
                }
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Rule>) {
                m_kind = Kind::rule;
            }
        },
        block.content);
}

MarkdownBlockRendering::~MarkdownBlockRendering() = default;

void MarkdownBlockRendering::buildText(const MarkdownText &text, const QFont &font,
                                       const QColor &color)
{
    m_kind = Kind::text;
    m_document = newDocument(font);
    QTextCursor cursor(m_document.get());
    QTextCharFormat base;
    base.setForeground(color);
    insertMarkdownText(cursor, text, base, monospacedFont(m_font), m_palette);
}

void MarkdownBlockRendering::buildAlt(const QString &alt)
{
    // Nothing to show: the block gets a height of 0 and, in the list, no spacing.
    if (alt.isEmpty()) {
        m_kind = Kind::empty;
        m_document.reset();
        return;
    }
    buildText(MarkdownText(alt), m_font, Style::color(m_palette, Style::Emphasis::secondary));
}

MarkdownBlockRendering::MarkdownBlockRendering(const MarkdownTable &table, int row,
                                               std::shared_ptr<const MarkdownTableColumns> columns,
                                               const QFont &font, const QPalette &palette)
    : m_kind(Kind::tableRow)
    , m_font(font)
    , m_palette(palette)
    , m_columns(std::move(columns))
    , m_isFirstRow(row == 0)
    , m_isLastRow(row + 1 == table.rows.size())
{
    const MarkdownTableRow &tableRow = table.rows[row];
    // The parameter was moved from in the initialiser list, so only m_columns may be used here.
    const int count = m_columns->count();
    m_document = newDocument(font);
    QTextCursor cursor(m_document.get());

    // The box's padding and the spacing between rows are the frame's margins, so that the
    // pieces of the rows' backgrounds meet.
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setPadding(0);
    format.setLeftMargin(Style::boxPadding);
    format.setRightMargin(Style::boxPadding);
    // In a table of three rows the first has the box padding above and the row spacing below, the
    // second nothing above and the spacing below, the third nothing above and the box padding
    // below.
    format.setTopMargin(m_isFirstRow ? Style::boxPadding : 0);
    format.setBottomMargin(m_isLastRow ? Style::boxPadding : Style::tableRowSpacing);
    format.setAlignment(Qt::AlignLeft);
    QTextTable *grid = cursor.insertTable(1, count, format);

    QTextCharFormat base;
    base.setForeground(Style::color(palette, Style::Emphasis::primary));
    if (tableRow.isHeader)
        base.setFontWeight(QFont::DemiBold);
    const QFont monospaced = monospacedFont(font);
    // The table's column count rules: cells beyond it are left out, and a row with fewer cells
    // keeps empty ones at its end.
    for (int column = 0; column < count && column < tableRow.cells.size(); ++column) {
        const MarkdownTableCell &cell = tableRow.cells[column];
        QTextTableCell gridCell = grid->cellAt(0, column);
        // The space between columns is the cells' own right padding.
        QTextTableCellFormat cellFormat = gridCell.format().toTableCellFormat();
        cellFormat.setLeftPadding(0);
        cellFormat.setTopPadding(0);
        cellFormat.setBottomPadding(0);
        // layOut() widens the same columns by the same spacing; the two have to agree, or the text
        // gets more or less room than its column width.
        cellFormat.setRightPadding(column + 1 < count ? Style::tableColumnSpacing : 0);
        gridCell.setFormat(cellFormat);

        QTextCursor cellCursor = gridCell.firstCursorPosition();
        QTextBlockFormat blockFormat = cellCursor.blockFormat();
        blockFormat.setAlignment(cellAlignment(cell.alignment));
        cellCursor.setBlockFormat(blockFormat);
        insertMarkdownText(cellCursor, cell.text, base, monospaced, palette);
    }
}

// Sets up a cell's text as the table row constructor does, with the same wrapping and header
// weight but no colour. Font settings changed in one have to be changed in the other, or the two
// give different text widths.
std::unique_ptr<QTextDocument> markdownCellDocument(const MarkdownTableCell &cell, bool isHeader,
                                                    const QFont &font, const QPalette &palette)
{
    std::unique_ptr<QTextDocument> document = newDocument(font);
    QTextCursor cursor(document.get());
    QTextCharFormat base;
    if (isHeader)
        base.setFontWeight(QFont::DemiBold);
    insertMarkdownText(cursor, cell.text, base, monospacedFont(font), palette);
    return document;
}

void MarkdownBlockRendering::layOut(qreal width)
{
    // The delegate calls this each time it hands out a rendering, so an unchanged width has to
    // cost nothing.
    if (width == m_width)
        return;
    m_width = width;
    if (!m_document)
        return;
    if (m_kind == Kind::tableRow) {
        // Every row of a table gets the same column widths at a width.
        const QList<qreal> widths = m_columns->widths(width);
        QList<QTextLength> constraints;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            // Cell padding lies inside the column. Widths of 100 and 60 with a spacing of 12 give
            // constraints of 112 and 60.
            const qreal spacing = column + 1 < widths.size() ? Style::tableColumnSpacing : 0;
            constraints.append(QTextLength(QTextLength::FixedLength, widths[column] + spacing));
        }
        auto *grid = qobject_cast<QTextTable *>(m_document->rootFrame()->childFrames().value(0));
        if (grid) {
            QTextTableFormat format = grid->format();
            format.setColumnWidthConstraints(constraints);
            grid->setFormat(format);
        }
    }
    // A negative text width would mean no wrapping at all, so a block narrower than its insets
    // gets 1.
    m_document->setTextWidth(std::max<qreal>(1, width - m_documentLeft - m_documentRightInset));
}

QRectF MarkdownBlockRendering::documentRect() const
{
    if (!m_document)
        return {};
    return {QPointF(m_documentLeft, m_documentTop), m_document->size()};
}

QRectF MarkdownBlockRendering::markerRect() const
{
    if (m_marker.isEmpty() || !m_document)
        return {};
    const QFontMetricsF metrics(m_font);
    // The marker sits on the first line's baseline.
    qreal baseline = metrics.ascent();
    const QTextBlock first = m_document->firstBlock();
    if (const QTextLayout *layout = first.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineAt(0);
        baseline = layout->position().y() + line.y() + line.ascent();
    }
    const qreal left = m_documentLeft - Style::markerSpacing - metrics.horizontalAdvance(m_marker);
    // The line's ascent may differ from that of the marker's font, for instance with inline code.
    // With the first line at 0, a line ascent of 14 and a marker ascent of 12, the marker starts 2
    // below the document's top.
    return {QPointF(left, m_documentTop + baseline - metrics.ascent()),
            QSizeF(metrics.horizontalAdvance(m_marker), metrics.height())};
}

QRectF MarkdownBlockRendering::barRect() const
{
    if (m_barLeft < 0 || !m_document)
        return {};
    return {m_barLeft, 0, qreal(Style::quoteBarWidth), m_document->size().height()};
}

// The document does not know the code box's padding, so it is added above and below. A table row's
// margins are already part of its document's size, and its box is only as wide as the table.
QRectF MarkdownBlockRendering::backgroundRect() const
{
    if (m_kind == Kind::code)
        return {0, 0, m_width, m_document->size().height() + 2 * Style::boxPadding};
    if (m_kind == Kind::tableRow)
        return {0, 0, m_columns->tableWidth(m_width), m_document->size().height()};
    return {};
}

QRectF MarkdownBlockRendering::pictureRect() const
{
    if (m_kind != Kind::picture)
        return {};
    return {QPointF(0, 0), m_pictureSize};
}

void MarkdownBlockRendering::dropPicture()
{
    if (m_kind != Kind::picture)
        return;
    m_pictureSize = {};
    buildAlt(m_alt);
    const qreal width = m_width;
    // The width has to look changed, or layOut() would return early and leave the new alt text
    // document without a layout.
    m_width = -1;
    layOut(width);
}

qreal MarkdownBlockRendering::height() const
{
    switch (m_kind) {
    case Kind::empty:
        return 0;
    case Kind::rule:
        return 1;
    case Kind::picture:
        return m_pictureSize.height();
    case Kind::code:
        return backgroundRect().height();
    case Kind::tableRow:
    case Kind::text:
        break;
    }
    // A marker can reach below a short line of text; the row must be tall enough for both.
    qreal bottom = documentRect().bottom();
    if (!m_marker.isEmpty())
        bottom = std::max(bottom, markerRect().bottom());
    return bottom;
}

std::optional<int> MarkdownBlockRendering::positionAt(QPointF point) const
{
    if (!m_document)
        return std::nullopt;
    // FuzzyHit takes the nearest character, so a point in the margin or past a line's end still
    // gives a position.
    const int position = m_document->documentLayout()->hitTest(
        point - QPointF(m_documentLeft, m_documentTop), Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    return position;
}

QString MarkdownBlockRendering::linkAt(QPointF point) const
{
    if (!m_document)
        return {};
    // Unlike positionAt() this needs a link right under the point; elsewhere the result is empty.
    return m_document->documentLayout()->anchorAt(point - QPointF(m_documentLeft, m_documentTop));
}

QString MarkdownBlockRendering::selectedText(Selection selection) const
{
    if (!m_document || selection.anchor == selection.position)
        return {};
    QTextCursor cursor(m_document.get());
    // The ends may come in either order: anchor 9 and position 4 give characters 4 to 8.
    // toPlainText() turns paragraph breaks into line feeds, which the cursor's own selectedText()
    // does not.
    cursor.setPosition(selection.anchor);
    cursor.setPosition(selection.position, QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

MarkdownBlockRendering::Selection MarkdownBlockRendering::wordAt(int position) const
{
    if (!m_document)
        return {};
    QTextCursor cursor(m_document.get());
    cursor.setPosition(position);
    cursor.select(QTextCursor::WordUnderCursor);
    return {cursor.anchor(), cursor.position()};
}

void MarkdownBlockRendering::paint(QPainter &painter, const QPalette &palette,
                                   const QImage *picture, std::optional<Selection> selection) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_kind) {
    case Kind::empty:
        break;
    case Kind::rule:
        painter.fillRect(QRectF(0, 0, m_width, 1),
                         Style::color(palette, Style::Emphasis::tertiary));
        break;
    case Kind::picture:
        // Until the caller has a decoded picture to pass, its space stays blank.
        if (picture && !picture->isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(pictureRect(), *picture);
        }
        break;
    case Kind::code:
    case Kind::tableRow: {
        // A table row draws its piece of the table's box, rounded only where the box ends.
        const QRectF piece = backgroundRect();
        const qreal radius = Style::boxCornerRadius;
        const bool roundsTop = m_kind == Kind::code || m_isFirstRow;
        const bool roundsBottom = m_kind == Kind::code || m_isLastRow;
        QPainterPath background;
        // Where the box goes on in another row, the shape runs past the piece by twice the radius
        // and the clip cuts the round corners off. A middle row 30 high with a radius of 6 has a
        // shape from -12 to 42, of which 0 to 30 is drawn.
        background.addRoundedRect(
            piece.adjusted(0, roundsTop ? 0 : -2 * radius, 0, roundsBottom ? 0 : 2 * radius),
            radius, radius);
        painter.save();
        // Undone before the document is drawn, so that the clip covers the background alone.
        painter.setClipRect(piece);
        painter.fillPath(background, Style::color(palette, Style::Emphasis::quaternary));
        painter.restore();
        break;
    }
    case Kind::text:
        if (!m_marker.isEmpty()) {
            painter.setFont(m_font);
            painter.setPen(Style::color(palette, Style::Emphasis::secondary));
            painter.drawText(markerRect(), Qt::AlignLeft | Qt::AlignTop, m_marker);
        }
        if (const QRectF bar = barRect(); !bar.isEmpty())
            painter.fillRect(bar, Style::color(palette, Style::Emphasis::tertiary));
        break;
    }

    if (m_document) {
        painter.translate(m_documentLeft, m_documentTop);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette;
        context.palette.setColor(QPalette::Text, palette.color(QPalette::Text));
        if (selection && selection->anchor != selection->position) {
            QAbstractTextDocumentLayout::Selection selected;
            selected.cursor = QTextCursor(m_document.get());
            selected.cursor.setPosition(selection->anchor);
            selected.cursor.setPosition(selection->position, QTextCursor::KeepAnchor);
            selected.format.setBackground(palette.brush(QPalette::Highlight));
            selected.format.setForeground(palette.brush(QPalette::HighlightedText));
            context.selections.append(selected);
        }
        m_document->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

} // namespace Bifold
