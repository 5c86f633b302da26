#include "SpotlightOverlay.h"

#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "Spotlight/SpotlightViewModel.h"
#include "Spotlight/Views/SpotlightView.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Bifold {

SpotlightOverlay::SpotlightOverlay(VarnelViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_spotlight(model.spotlight())
{
    Q_ASSERT_X(parent != nullptr, "SpotlightOverlay", "the overlay covers a window");
    VarnelViewModel *window = &model;
    m_launcher = new SpotlightView(
        m_spotlight.get(),
        [window](const QuickAction &action) { startDetached(window->quickActionChosen(action)); },
        [this] { dismiss(); }, this);
    parent->installEventFilter(this);
    fitToParent();
}

void SpotlightOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

void SpotlightOverlay::mousePressEvent(QMouseEvent *event)
{
    // The launcher takes its own clicks; what reaches the overlay fell beside it.
    event->accept();
    if (event->button() == Qt::LeftButton)
        dismiss();
}

bool SpotlightOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    return QWidget::eventFilter(watched, event);
}

void SpotlightOverlay::fitToParent()
{
    setGeometry(parentWidget()->rect());
    const int panel = std::min(SpotlightView::panelWidth, width());
    m_launcher->setGeometry((width() - panel) / 2, topPadding, panel,
                            m_launcher->sizeHint().height());
}

void SpotlightOverlay::dismiss()
{
    if (m_model.isSpotlightPresented())
        m_model.setSpotlightPresented(false);
}

SpotlightOverlayBinder::SpotlightOverlayBinder(VarnelViewModel &model, QWidget *window)
    : QObject(window)
    , m_model(model)
    , m_window(window)
{
    connect(&model, &VarnelViewModel::isSpotlightPresentedChanged, this,
            &SpotlightOverlayBinder::update);
    update();
}

SpotlightOverlayBinder::~SpotlightOverlayBinder()
{
    delete m_overlay;
}

void SpotlightOverlayBinder::update()
{
    if (m_model.isSpotlightPresented() && !m_overlay && m_window) {
        m_overlay = new SpotlightOverlay(m_model, m_window);
        m_overlay->show();
        m_overlay->raise();
        m_overlay->launcher()->setFocus(Qt::OtherFocusReason);
    } else if (!m_model.isSpotlightPresented() && m_overlay) {
        // The launcher may be calling out of its own key or click handler: it goes once that
        // handler has returned.
        SpotlightOverlay *overlay = m_overlay;
        m_overlay = nullptr;
        // Hiding the focused launcher would hand the focus to the next widget in the window's
        // chain, which may be the inactive panel; the window gives it to the active one.
        if (QWidget *focus = QApplication::focusWidget(); focus && overlay->isAncestorOf(focus))
            focus->clearFocus();
        overlay->hide();
        overlay->deleteLater();
    }
}

} // namespace Bifold
