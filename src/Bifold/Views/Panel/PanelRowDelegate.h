#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

namespace Bifold {

// Draws the cells of a panel table (a PanelTableModel):
// - "Name": the row's glyph (PanelFileGlyph), a red dot when the row is marked, then the title
//   elided at its end; a marked title is red, the ".." row's glyph and title are secondary;
// - "Path": the folder of a search hit, elided in the middle, secondary;
// - "Size" and "Date": their texts at the trailing edge, secondary.
// The cursor shows only as the selection's highlight (a marked title stays red on it), with no
// focus frame. A row a drop would land on is tinted in the accent colour behind every cell but
// "Path". Titles and paths are drawn as plain text, never as markup.
class PanelRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr int markSide = 6;
    static constexpr int cellMargin = 4;
    static constexpr qreal dropHighlightOpacity = 0.22;

    explicit PanelRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

    // The side of a row's glyph: 16 at the application's default font, scaled with the font.
    [[nodiscard]] static int glyphSide(const QFont &font);
    // The fixed height of a row in that font.
    [[nodiscard]] static int rowHeight(const QFont &font);
    // The colour of the marks: the dot and the title of a marked row.
    [[nodiscard]] static QColor markColor();
};

} // namespace Bifold
