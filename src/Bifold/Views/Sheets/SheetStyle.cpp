/*
 * Both functions scale the font the widget has now, so applying one twice compounds the change.
 */
#include "SheetStyle.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace Bifold {

void applyHeadlineStyle(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    widget->setFont(font);
}

void applyCalloutStyle(QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    widget->setFont(font);
    QPalette palette = widget->palette();
    // Only the role labels draw their text with is replaced; the other roles keep their colours.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace Bifold
