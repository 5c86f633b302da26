#include "DiskSpacePointerMonitor.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace Bifold {

DiskSpacePointerAction pointerAction(bool isPress, Qt::KeyboardModifiers modifiers, int clickCount)
{
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier)
        return DiskSpacePointerAction::none;
    if (!isPress)
        return clickCount >= 2 ? DiskSpacePointerAction::doubleClickRelease
                               : DiskSpacePointerAction::none;
    return clickCount > 1 ? DiskSpacePointerAction::doubleClick : DiskSpacePointerAction::click;
}

int DiskSpaceClickCounter::press(qint64 timestamp, QPointF position)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const bool continues =
        m_lastTimestamp && timestamp - *m_lastTimestamp <= hints->mouseDoubleClickInterval() &&
        (position - m_lastPosition).manhattanLength() <= hints->startDragDistance();
    m_count = continues ? m_count + 1 : 1;
    m_lastTimestamp = timestamp;
    m_lastPosition = position;
    return m_count;
}

DiskSpacePointerMonitor::DiskSpacePointerMonitor(QAbstractItemView *table, Action onClick,
                                                 Action onDoubleClick)
    : QObject(table)
    , m_table(table)
    , m_onClick(std::move(onClick))
    , m_onDoubleClick(std::move(onDoubleClick))
{
    table->viewport()->installEventFilter(this);
}

bool DiskSpacePointerMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse events alone: the viewport also sees the events of the table's teardown, when
    // the table is no longer a table.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (watched != m_table->viewport())
        return false;
    const auto &mouse = static_cast<const QMouseEvent &>(*event);
    if (mouse.button() != Qt::LeftButton)
        return false;

    if (type == QEvent::MouseButtonRelease)
        return handle(mouse, pointerAction(false, mouse.modifiers(), m_clicks.count()));

    // Qt hands a widget the second press of a double click as a double-click event alone, and
    // every later press of the same sequence as a plain press again: all of them are presses
    // here, counted by the sequence. The table never sees the ones taken, so its own
    // double-click handling never runs.
    const int count = m_clicks.press(qint64(mouse.timestamp()), mouse.position());
    return handle(mouse, pointerAction(true, mouse.modifiers(), count));
}

std::optional<int> DiskSpacePointerMonitor::rowAt(const QMouseEvent &event) const
{
    const QModelIndex index = m_table->indexAt(event.position().toPoint());
    if (!index.isValid())
        return std::nullopt;
    return index.row();
}

bool DiskSpacePointerMonitor::handle(const QMouseEvent &event, DiskSpacePointerAction action)
{
    switch (action) {
    case DiskSpacePointerAction::none:
        return false;
    case DiskSpacePointerAction::click:
        if (const std::optional<int> row = rowAt(event))
            m_onClick(*row);
        return false;
    case DiskSpacePointerAction::doubleClick:
        if (const std::optional<int> row = rowAt(event)) {
            m_onDoubleClick(*row);
            return true;
        }
        return false;
    case DiskSpacePointerAction::doubleClickRelease:
        return rowAt(event).has_value();
    }
    return false;
}

} // namespace Bifold
