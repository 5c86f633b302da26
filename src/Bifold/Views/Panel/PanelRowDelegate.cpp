/*
 * Paints a cell in layers: the style's item background without text or icon, then the drop tint,
 * then the column's own content. Row height and glyph size both derive from the font, so
 * sizeHint() and paint() agree on the room a glyph needs. Row, marks and drop highlight are read
 * straight from the PanelTableModel rather than through item roles, which is why an index of
 * another model goes to the base class.
 */
#include "PanelRowDelegate.h"

#include "Bifold/ViewSupport/SystemImage.h"
#include "FileKindIcon.h"
#include "PanelFileGlyph.h"
#include "PanelTableModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

constexpr int standardGlyphSide = 16;
constexpr int rowPadding = 6;

void drawGlyph(QPainter &painter, const PanelRow &row, const QRect &rect, bool selected,
               const QColor &color)
{
    const PanelFileGlyph glyph = PanelFileGlyph::glyph(row);
    if (glyph.kind() == PanelFileGlyph::Case::symbol) {
        // The parent row is tested first, so its symbol stays disabled under the selection too.
        const QIcon::Mode mode = row.kind == PanelRow::Kind::parent ? QIcon::Disabled
                                 : selected                         ? QIcon::Selected
                                                                    : QIcon::Normal;
        systemImage(glyph.symbolName()).paint(&painter, rect, Qt::AlignCenter, mode);
        return;
    }
    const QString name =
        glyph.kind() == PanelFileGlyph::Case::markdown ? u"FileMarkdown"_s : u"FileHTML"_s;
    // Drawing at a point does not scale, so the pixmap has to arrive in the rectangle's size; that
    // is why both the width and the device's pixel ratio are passed.
    const QPixmap image =
        FileKindIcon::pixmap(name, rect.width(), painter.device()->devicePixelRatioF(), color);
    painter.drawPixmap(rect.topLeft(), image);
}

} // namespace

PanelRowDelegate::PanelRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

int PanelRowDelegate::glyphSide(const QFont &font)
{
    const qreal standard = QFontMetricsF(QApplication::font()).height();
    // Keeps the division below from a zero height.
    if (standard <= 0)
        return standardGlyphSide;
    // With an application font 20 high and a cell font 30 high this is 16 * 30 / 20 = 24. The
    // lower bound of 1 keeps a tiny font from rounding the side to 0.
    return std::max(1,
                    int(std::lround(standardGlyphSide * QFontMetricsF(font).height() / standard)));
}

int PanelRowDelegate::rowHeight(const QFont &font)
{
    // The taller of text and glyph decides: text 20 high beside a glyph of 16 gives 20 + 6 = 26.
    return std::max(QFontMetrics(font).height(), glyphSide(font)) + rowPadding;
}

QColor PanelRowDelegate::markColor()
{
    return QColor(Qt::red);
}

QSize PanelRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class supplies the width; its height is replaced so that rows do not vary with
    // their content.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight(option.font));
    return size;
}

void PanelRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PanelTableModel *>(index.model());
    if (model == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const PanelRow &row = model->row(index.row());
    const PanelTableModel::Column column = model->column(index.column());

    // The background alone: the selection's highlight, without a focus frame.
    QStyleOptionViewItem background = option;
    // Fills in the cell's text from the model, so the clearing has to come after it; otherwise the
    // style would draw the title beneath the one painted below.
    initStyleOption(&background, index);
    background.state &= ~QStyle::State_HasFocus;
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // Pairs with the restore() at the end, so the cases of the switch leave by break and not by
    // return.
    painter->save();
    if (column != PanelTableModel::Column::path && model->isDropHighlighted(index.row())) {
        QColor accent = option.palette.color(QPalette::Highlight);
        accent.setAlphaF(float(dropHighlightOpacity));
        painter->fillRect(option.rect, accent);
    }

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Disabled is tested before Active, so a disabled cell in an active window still takes the
    // disabled colours.
    const QPalette::ColorGroup group =
        !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
        : option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                      : QPalette::Inactive;
    const QColor primary =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row both colours are the highlighted text's, since the placeholder colour is
    // meant for the plain background.
    const QColor secondary =
        selected ? primary : option.palette.color(group, QPalette::PlaceholderText);
    const QRect content = option.rect.adjusted(cellMargin, 0, -cellMargin, 0);
    const QFontMetrics metrics(option.font);
    painter->setFont(option.font);

    switch (column) {
    case PanelTableModel::Column::name: {
        const bool isParent = row.kind == PanelRow::Kind::parent;
        const bool marked = model->isMarked(index.row());
        const int side = glyphSide(option.font);
        // The running left edge of the next item. With content starting at 4 and a glyph side of
        // 16, an unmarked title starts at 4 + 16 + 6 = 26; a marked row has its dot there and its
        // title at 26 + 6 + 6 = 38.
        int x = content.left();
        const QRect glyphRect(x, content.top() + (content.height() - side) / 2, side, side);
        drawGlyph(*painter, row, glyphRect, selected, isParent ? secondary : primary);
        x += side + spacing;
        if (marked) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(markColor());
            // Divides by a real number to keep the half pixel: in a cell 25 high the dot starts
            // 9.5 below the top.
            painter->drawEllipse(
                QRectF(x, content.top() + (content.height() - markSide) / 2.0, markSide, markSide));
            x += markSide + spacing;
        }
        // QRect::right() is left + width - 1, hence the + 1. In a column too narrow for glyph and
        // dot the width becomes 0 instead of negative.
        const QRect textRect(x, content.top(), std::max(0, content.right() + 1 - x),
                             content.height());
        painter->setPen(marked ? markColor() : isParent ? secondary : primary);
        painter->drawText(textRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(row.title, Qt::ElideRight, textRect.width()));
        break;
    }
    case PanelTableModel::Column::path:
        painter->setPen(secondary);
        painter->drawText(content, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(row.parentPath.value_or(QString()), Qt::ElideMiddle,
                                             content.width()));
        break;
    case PanelTableModel::Column::size:
    case PanelTableModel::Column::date: {
        const QString text = column == PanelTableModel::Column::size
                                 ? PanelTableModel::sizeText(row)
                                 : PanelTableModel::dateText(row);
        painter->setPen(secondary);
        painter->drawText(content, Qt::AlignTrailing | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, content.width()));
        break;
    }
    }
    painter->restore();
}

} // namespace Bifold
