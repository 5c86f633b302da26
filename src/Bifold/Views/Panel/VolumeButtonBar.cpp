/*
 * Shows volumes as a row of buttons inside a scroll area. setVolumes() and setCurrentPath() store
 * a changed value and call rebuild(), which replaces all buttons, so a pointer taken from
 * buttons() lasts only until the next change. Each button's handlers hold their own copy of the
 * volume, independent of later lists.
 */
#include "VolumeButtonBar.h"

#include "Bifold/ViewSupport/WidgetText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace Bifold {

VolumeButtonBar::VolumeButtonBar(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content fills the viewport but is not squeezed below its minimum size; the excess is
    // what scrolls.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar lies on the location bar's background.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    m_layout = new QHBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_layout->setAlignment(Qt::AlignVCenter);
    // m_content was created without a parent; from here on the scroll area owns and deletes it.
    setWidget(m_content);
}

void VolumeButtonBar::setVolumes(QList<VolumeItem> volumes)
{
    if (volumes == m_volumes)
        return;
    m_volumes = std::move(volumes);
    rebuild();
}

void VolumeButtonBar::setCurrentPath(std::optional<QString> path)
{
    if (path == m_currentPath)
        return;
    m_currentPath = std::move(path);
    rebuild();
}

QList<QToolButton *> VolumeButtonBar::buttons() const
{
    return m_buttons;
}

QSize VolumeButtonBar::sizeHint() const
{
    // All buttons, so that the bar takes its full width whenever the panel has room.
    return m_content->sizeHint();
}

// Width 0 lets a layout make the bar narrower than its buttons, while the height stays that of the
// buttons.
QSize VolumeButtonBar::minimumSizeHint() const
{
    return {0, m_content->sizeHint().height()};
}

void VolumeButtonBar::wheelEvent(QWheelEvent *event)
{
    // A bar that only scrolls sideways takes the usual vertical turn of a wheel for it.
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar *bar = horizontalScrollBar();
    // With nothing to scroll, the ignored event goes on to the parent widget.
    if (steps == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    // A usual wheel notch reports 120, which makes 120 / 40 = 3 single steps; a positive turn
    // moves left. Multiplying first keeps small turns: with a single step of 20, a turn of 10
    // gives 5, not 0. setValue() clamps to the bar's range.
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
}

void VolumeButtonBar::rebuild()
{
    // A button may be rebuilt away from inside its own click.
    for (QToolButton *button : std::as_const(m_buttons)) {
        m_layout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    for (const VolumeItem &volume : std::as_const(m_volumes)) {
        auto *button = new QToolButton(m_content);
        button->setText(buttonText(volume.name));
        button->setAccessibleName(volume.name);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        QFont font = button->font();
        // A font sized in pixels reports -1 here and keeps its size; 10 points become 8.5.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.85);
        // Without a current path no button matches.
        const bool isCurrent = m_currentPath == volume.id;
        font.setWeight(isCurrent ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        if (isCurrent) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, palette.color(QPalette::Highlight));
            button->setPalette(palette);
        }
        connect(button, &QToolButton::clicked, this,
                [this, volume] { Q_EMIT volumeTapped(volume); });
        if (volume.canEject) {
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, volume, button](const QPoint &position) {
                        showEjectMenu(volume, button, position);
                    });
        } else {
            // Neither a menu of its own nor the panel's.
            button->setContextMenuPolicy(Qt::PreventContextMenu);
        }
        m_layout->addWidget(button);
        // At once rather than from the event loop, so that a click right after finds it.
        button->show();
        m_buttons.append(button);
    }
    // Places the new buttons now, and updateGeometry() tells the surrounding layout that the size
    // hints have changed.
    m_layout->activate();
    updateGeometry();
}

void VolumeButtonBar::showEjectMenu(const VolumeItem &volume, QToolButton *button,
                                    const QPoint &position)
{
    // The menu belongs to the bar, not to the button, because a rebuild may delete the button
    // while the menu is open. popup() does not wait, so the action below copies the volume.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *eject = menu->addAction(tr("Eject"));
    connect(eject, &QAction::triggered, this, [this, volume] { Q_EMIT ejectButtonTapped(volume); });
    menu->popup(button->mapToGlobal(position));
}

} // namespace Bifold
