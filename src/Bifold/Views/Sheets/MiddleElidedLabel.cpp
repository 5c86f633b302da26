/*
 * Keeps the full text apart from the shortened one that the base label holds, and computes the
 * latter again whenever the text or the width changes. Both size hints report no width, so the
 * outcome of shortening never feeds back into the layout.
 */
#include "MiddleElidedLabel.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace Bifold {

MiddleElidedLabel::MiddleElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    showAsPlainText(this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText && !text.isEmpty())
        return;
    m_fullText = text;
    setToolTip(text.toHtmlEscaped());
    elide();
}

QSize MiddleElidedLabel::sizeHint() const
{
    // Only the height comes from the base label; its width would follow the text now shown.
    return {0, QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const int available = contentsRect().width();
    // Before the first layout the label has no width yet: show the whole text until it has.
    const QString shown = available > 0
                              ? fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, available)
                              : m_fullText;
    // Setting a label's text can trigger a new layout and so another resize; skipping an equal
    // text keeps that from repeating.
    if (shown != text())
        QLabel::setText(shown);
}

} // namespace Bifold
