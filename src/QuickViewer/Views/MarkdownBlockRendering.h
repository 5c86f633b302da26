#pragma once

#include "QuickViewer/MarkdownBlock.h"

#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QImage;
class QPainter;
class QTextDocument;

namespace Bifold {

class MarkdownTableColumns;

// A table cell's text in a document of its own, semibold in a header row.
[[nodiscard]] std::unique_ptr<QTextDocument> markdownCellDocument(const MarkdownTableCell &cell,
                                                                  bool isHeader, const QFont &font,
                                                                  const QPalette &palette);

// One Markdown block laid out for drawing: its text in a small document of its own, with the
// decorations its kind draws around it (list marker, quote bar, code and table backgrounds,
// rule, picture). A table is drawn one row at a time, each row with the widths its table's
// columns share, so that a table of any length is laid out only as far as it is shown.
// Coordinates are the block's own, from its top left corner; the width is the space the list
// gives its blocks. Main thread only.
class MarkdownBlockRendering
{
public:
    enum class Kind { text, code, tableRow, picture, rule, empty };

    // A selection inside the block's document, from anchor to position (in either order).
    struct Selection
    {
        int anchor = 0;
        int position = 0;
    };

    // Any block but a table.
    MarkdownBlockRendering(const MarkdownBlock &block, const QFont &font, const QPalette &palette);
    // One row of a table. The first row carries the table's top padding, the last its bottom
    // padding, and every other row the spacing to the next row, so the rows join into one box.
    MarkdownBlockRendering(const MarkdownTable &table, int row,
                           std::shared_ptr<const MarkdownTableColumns> columns, const QFont &font,
                           const QPalette &palette);
    ~MarkdownBlockRendering();
    MarkdownBlockRendering(const MarkdownBlockRendering &) = delete;
    MarkdownBlockRendering &operator=(const MarkdownBlockRendering &) = delete;

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    // Lays the block out at a width; cheap when the width is the last one.
    void layOut(qreal width);
    [[nodiscard]] qreal width() const noexcept { return m_width; }
    [[nodiscard]] qreal height() const;

    // A picture block's drawn size and its place; the pixels come from outside, decoded at
    // that size.
    [[nodiscard]] QRectF pictureRect() const;
    // The picture's bytes turned out not to decode: the block shows its alt text instead, or
    // nothing. Lay it out again afterwards.
    void dropPicture();

    // Where the document sits and how large it is; empty for blocks without text.
    [[nodiscard]] QRectF documentRect() const;
    [[nodiscard]] QTextDocument *document() const noexcept { return m_document.get(); }
    // The list marker's place, for a list item.
    [[nodiscard]] QRectF markerRect() const;
    [[nodiscard]] const QString &marker() const noexcept { return m_marker; }
    // The quote bar's place, for a quote.
    [[nodiscard]] QRectF barRect() const;
    // The rounded background of code and of a table row's piece of its table's box.
    [[nodiscard]] QRectF backgroundRect() const;

    // The text position nearest a point, or nothing for blocks without text.
    [[nodiscard]] std::optional<int> positionAt(QPointF point) const;
    // The link target under a point; empty when there is none.
    [[nodiscard]] QString linkAt(QPointF point) const;
    [[nodiscard]] QString selectedText(Selection selection) const;
    // The word around a text position, as a selection.
    [[nodiscard]] Selection wordAt(int position) const;

    void paint(QPainter &painter, const QPalette &palette, const QImage *picture,
               std::optional<Selection> selection) const;

private:
    void buildText(const MarkdownText &text, const QFont &font, const QColor &color);
    void buildAlt(const QString &alt);

    Kind m_kind = Kind::empty;
    QFont m_font;
    QPalette m_palette;
    std::unique_ptr<QTextDocument> m_document;
    QString m_marker;
    QString m_alt;
    QSizeF m_pictureSize;
    qreal m_documentLeft = 0;
    qreal m_documentTop = 0;
    qreal m_documentRightInset = 0;
    qreal m_barLeft = -1;
    std::shared_ptr<const MarkdownTableColumns> m_columns;
    bool m_isFirstRow = false;
    bool m_isLastRow = false;
    qreal m_width = -1;
};

} // namespace Bifold
