/*
 * Turns raw mouse events of a table's viewport into clicks on rows. The filter first clears the
 * swallow flag of a button that is pressed again, then classifies the event without looking at
 * rows, and last finds the row and calls its handler. The result decides whether the table sees
 * the event. Rows and cursor are copies set from outside, and the two flags carry a consumed press
 * over to its release.
 */
#include "PanelPointerMonitor.h"

#include "PanelContextMenu.h"

#include <QMouseEvent>
#include <QTableView>
#include <QThread>

namespace Bifold {

namespace {

constexpr Qt::KeyboardModifiers modifierMask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

PanelPointerMonitor::PanelPointerMonitor(QTableView *table, Handlers handlers)
    : QObject(table)
    , m_table(table)
    , m_viewport(table->viewport())
    , m_handlers(std::move(handlers))
{
    m_viewport->installEventFilter(this);
}

void PanelPointerMonitor::setRows(QList<PanelRow> rows)
{
    m_rows = std::move(rows);
}

void PanelPointerMonitor::setCursorID(std::optional<QString> id)
{
    m_cursorID = std::move(id);
}

bool PanelPointerMonitor::eventFilter(QObject *watched, QEvent *event)
{
    Q_ASSERT_X(thread() == QThread::currentThread(), "PanelPointerMonitor", "main thread only");
    if (watched != m_viewport)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // A release is swallowed only after its own press was; a press whose release went
        // elsewhere (to a menu, say) leaves nothing behind.
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton)
            m_swallowsLeftRelease = false;
        else if (button == Qt::RightButton)
            m_swallowsRightRelease = false;
    }
    const std::optional<PointerAction> pointerAction = action(*event);
    if (!pointerAction)
        return false;
    // The cast holds because action() gives a value for mouse button events alone.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    return handle(*pointerAction, mouse->position().toPoint(), mouse->globalPosition().toPoint());
}

std::optional<PanelPointerMonitor::PointerAction> PanelPointerMonitor::action(const QEvent &event)
{
    const QEvent::Type type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return std::nullopt;
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    if (mouse.button() == Qt::RightButton) {
        // The right button is sorted out before modifiers are read, and its double click counts as
        // another right click.
        if (type == QEvent::MouseButtonRelease)
            return PointerAction::rightRelease;
        return PointerAction::rightClick;
    }
    if (mouse.button() != Qt::LeftButton)
        return std::nullopt;
    // A release is classified whatever its modifiers, so a swallowed press still finds its release
    // when a key went down in between.
    if (type == QEvent::MouseButtonRelease)
        return PointerAction::leftRelease;
    const Qt::KeyboardModifiers modifiers = mouse.modifiers() & modifierMask;
    if (modifiers == Qt::NoModifier)
        return type == QEvent::MouseButtonDblClick ? PointerAction::doubleClick
                                                   : PointerAction::click;
    // The comparison is exact: Shift together with Ctrl matches neither case and falls through to
    // nothing, as Ctrl alone does.
    if (modifiers == Qt::ShiftModifier)
        return PointerAction::shiftClick;
    return std::nullopt;
}

bool PanelPointerMonitor::handle(PointerAction pointerAction, const QPoint &position,
                                 const QPoint &globalPosition)
{
    // Comes before the flags are read, so a release that arrives during tracking leaves its flag
    // set; the next press of that button clears it in eventFilter().
    if (PanelContextMenu::isTracking())
        return false;
    switch (pointerAction) {
    case PointerAction::click:
        if (const std::optional<PanelRow> clicked = row(position); clicked && m_handlers.onClick)
            m_handlers.onClick(*clicked);
        return false;
    case PointerAction::doubleClick:
        if (const std::optional<PanelRow> clicked = row(position)) {
            // Set before the handler runs, so that a release delivered while the handler is still
            // running finds the flag.
            m_swallowsLeftRelease = true;
            if (m_handlers.onDoubleClick)
                m_handlers.onDoubleClick(*clicked);
            return true;
        }
        return false;
    case PointerAction::shiftClick:
        if (const std::optional<PanelRow> clicked = row(position);
            clicked && m_handlers.onShiftClick) {
            // A copy: the handler moves the cursor.
            const std::optional<QString> anchor = m_cursorID;
            m_handlers.onShiftClick(anchor, *clicked);
        }
        return false;
    case PointerAction::leftRelease:
        // Reads and clears in one step, so one consumed press swallows at most one release.
        return std::exchange(m_swallowsLeftRelease, false);
    case PointerAction::rightClick:
        if (const std::optional<PanelRow> clicked = row(position)) {
            m_swallowsRightRelease = true;
            if (m_handlers.onRightClick)
                m_handlers.onRightClick(*clicked, globalPosition);
            return true;
        }
        return false;
    case PointerAction::rightRelease:
        return std::exchange(m_swallowsRightRelease, false);
    }
    return false;
}

std::optional<PanelRow> PanelPointerMonitor::row(const QPoint &position) const
{
    // rowAt() gives -1 where the table has no row. With 5 known rows, index 4 is the last one
    // accepted.
    const int index = m_table->rowAt(position.y());
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    // Returned by value, so a handler may call setRows() while it still uses the clicked row.
    return m_rows.at(index);
}

} // namespace Bifold
