/*
 * Builds a centred column of symbol, title and description, and keeps it current through the
 * setters. The labels hold their own text, so the getters read it back from them; the symbol's
 * name is kept here because the label holds nothing but a finished pixmap. That pixmap does not
 * follow later changes by itself, so drawSymbol() runs again when the name, the palette or the
 * style changes.
 */
#include "ContentUnavailableView.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/SystemImage.h"

#include <QEvent>
#include <QVBoxLayout>

#include <utility>

namespace Bifold {

ContentUnavailableView::ContentUnavailableView(QString symbol, const QString &title,
                                               const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which centres the column.
    layout->addStretch(1);

    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image);
    layout->addSpacing(4);

    m_title = new PlainTextLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    // The title is 1.3 times its default size: 10 pt becomes 13 pt. In pixels the arithmetic is
    // whole-numbered, so 15 px gives 195 / 10 = 19 px.
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // A font set in pixels has no point size.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    else
        titleFont.setPixelSize(titleFont.pixelSize() * 13 / 10);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);

    m_description = new PlainTextLabel(description, this);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    // A palette role rather than a fixed colour, so the text follows a palette change without code
    // in changeEvent().
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_description->setVisible(!description.isEmpty());
    layout->addWidget(m_description);

    layout->addStretch(1);
    drawSymbol();
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

void ContentUnavailableView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    drawSymbol();
}

void ContentUnavailableView::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ContentUnavailableView::setDescription(const QString &description)
{
    m_description->setText(description);
    // Hiding the empty label also takes its spacing out of the layout.
    m_description->setVisible(!description.isEmpty());
}

void ContentUnavailableView::changeEvent(QEvent *event)
{
    // The symbol is drawn in the palette's colours and at the screen's pixel density.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        drawSymbol();
    QWidget::changeEvent(event);
}

void ContentUnavailableView::drawSymbol()
{
    // The disabled mode gives the secondary colour that the symbol is drawn in.
    m_image->setPixmap(systemImage(m_symbol).pixmap(QSize(symbolSize, symbolSize),
                                                    devicePixelRatioF(), QIcon::Disabled));
}

} // namespace Bifold
