/*
 * Keeps the whole path in one field and shows a shortened copy of it as the label's text. A new
 * path and a resize both run elide(), which measures the field against the current width, while
 * both ways of copying read the field and so miss the ellipsis.
 */
#include "PanelPathLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace Bifold {

PanelPathLabel::PanelPathLabel(QWidget *parent)
    : PlainTextLabel(parent)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable labels take click focus; only the panel's table takes the focus here.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
}

void PanelPathLabel::setPath(const QString &path)
{
    if (path == m_path && !text().isEmpty())
        return;
    m_path = path;
    setAccessibleName(m_path);
    elide();
}

QSize PanelPathLabel::sizeHint() const
{
    // Leaves the path's length out of the width; otherwise a long path would claim room and every
    // eliding would change the hint.
    return {fontMetrics().averageCharWidth() * 4, PlainTextLabel::sizeHint().height()};
}

QSize PanelPathLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, PlainTextLabel::minimumSizeHint().height()};
}

void PanelPathLabel::resizeEvent(QResizeEvent *event)
{
    PlainTextLabel::resizeEvent(event);
    elide();
}

void PanelPathLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so the whole path is written last and replaces any elided text it
    // put in the selection clipboard.
    PlainTextLabel::mouseReleaseEvent(event);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(m_path, QClipboard::Selection);
}

void PanelPathLabel::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(tr("Copy"));
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(m_path); });
    menu->popup(event->globalPos());
    event->accept();
}

void PanelPathLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_path, Qt::ElideMiddle, qMax(0, width()));
    if (shown != text())
        setText(shown);
}

} // namespace Bifold
