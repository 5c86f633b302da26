/*
 * Measures and paints a tool button entirely by itself, from the favorite it was given at
 * construction. sizeHint() and paintEvent() both build on shownTitle(), showsSymbol() and
 * chipFont() and add up the same widths, so a change to the spacing or the font must reach both or
 * the title is cut or off centre. The favorite never changes afterwards; a different one needs a
 * new chip.
 */
#include "FavoriteChip.h"

#include "Bifold/ViewSupport/SystemImage.h"
#include "Bifold/ViewSupport/WidgetText.h"

#include <QPainter>
#include <QPainterPath>

namespace Bifold {

namespace {

constexpr int horizontalPadding = 8;
constexpr int chipMinimumHeight = 26;
constexpr int symbolSide = 14;
constexpr int symbolSpacing = 4;
constexpr qreal cornerRadius = 6;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

FavoriteChip::FavoriteChip(FavoriteButton favorite, QWidget *parent)
    : QToolButton(parent)
    , m_favorite(std::move(favorite))
{
    // The text is never drawn by Qt; set with "&" doubled it registers no mnemonic.
    setText(buttonText(m_favorite.title));
    setAccessibleName(m_favorite.title);
    setToolTip(plainToolTip(m_favorite.url.path()));
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FavoriteChip::shownTitle() const
{
    // The title is left out only when there is a symbol to stand for it; a chip without one shows
    // its title whatever showsTitle says, so it is not blank.
    if (showsSymbol() && !m_favorite.showsTitle)
        return {};
    QString title = m_favorite.title;
    // As on the buttons and menu items that show the same name.
    return title.replace(u'\t', u' ');
}

bool FavoriteChip::showsSymbol() const
{
    return m_favorite.systemImage.has_value();
}

QFont FavoriteChip::chipFont() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

QSize FavoriteChip::sizeHint() const
{
    // For a symbol and a title 50 pixels wide: 16 of padding, 14 + 4 for the symbol and its gap,
    // and 50, so 84 in all.
    int contentWidth = 2 * horizontalPadding;
    const QString title = shownTitle();
    if (showsSymbol())
        contentWidth += symbolSide + (title.isEmpty() ? 0 : symbolSpacing);
    const QFontMetrics metrics(chipFont());
    if (!title.isEmpty())
        contentWidth += metrics.horizontalAdvance(title);
    return {contentWidth, qMax(chipMinimumHeight, metrics.height() + 6)};
}

void FavoriteChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const QColor accent = colors.color(QPalette::Highlight);
    const QColor text = colors.color(QPalette::WindowText);

    QColor fill = Qt::transparent;
    // Being current wins over being pressed, so a current chip keeps its fill while the mouse is
    // down.
    if (m_favorite.isCurrent)
        fill = withAlpha(accent, 0.16);
    else if (isDown())
        fill = withAlpha(text, 0.08);
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, fill);
    }

    const QColor foreground = m_favorite.isCurrent ? accent : withAlpha(text, 0.6);
    const QString title = shownTitle();
    const QFont font = chipFont();
    const QFontMetrics metrics(font);
    int contentWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    if (showsSymbol())
        contentWidth += symbolSide + (title.isEmpty() ? 0 : symbolSpacing);
    // At the hinted width this gives the padding, as in (84 - 68) / 2 = 8. In a narrower chip the
    // content still starts at 8 and the title is shortened instead.
    int x = qMax(horizontalPadding, (width() - contentWidth) / 2);
    if (showsSymbol()) {
        const QRect symbolRect(x, (height() - symbolSide) / 2, symbolSide, symbolSide);
        systemImage(*m_favorite.systemImage).paint(&painter, symbolRect);
        x += symbolSide + symbolSpacing;
    }
    if (!title.isEmpty()) {
        painter.setFont(font);
        painter.setPen(foreground);
        // One pixel more than the measured title, so that it is not elided at the hinted width: 84
        // - 26 - 8 + 1 = 51 for a title of 50.
        const QRect textRect(x, 0, width() - x - horizontalPadding + 1, height());
        // Drawn without mnemonics: "&" shows as it is.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         metrics.elidedText(title, Qt::ElideRight, textRect.width()));
    }
}

} // namespace Bifold
