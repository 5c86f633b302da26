#pragma once

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QAbstractItemView;
class QMouseEvent;

namespace Bifold {

// What one left mouse event on the report's table means.
enum class DiskSpacePointerAction { none, click, doubleClick, doubleClickRelease };

// The meaning of a left-button event: a press is a click or, from the second press of a
// multi-click on, a double click; the release that ends a multi-click is a double-click
// release. Shift, Ctrl, Alt or Meta held make it nothing (the keypad flag does not count).
[[nodiscard]] DiskSpacePointerAction pointerAction(bool isPress, Qt::KeyboardModifiers modifiers,
                                                   int clickCount);

// Counts the presses of a multi-click as the platform's hints define it: a press within the
// double-click interval of the previous one and within the drag distance of it adds one.
class DiskSpaceClickCounter
{
public:
    // The count of this press (1 for a press that starts a new sequence).
    int press(qint64 timestamp, QPointF position);
    // The count of the last press.
    [[nodiscard]] int count() const noexcept { return m_count; }

private:
    std::optional<qint64> m_lastTimestamp;
    QPointF m_lastPosition;
    int m_count = 0;
};

// Gives plain left clicks on the rows of the report's table the report's meaning, from an
// event filter on the table's viewport (so the header, the scroll bars, the other panel and
// other windows never reach it): a click calls onClick with the row and goes on to the table;
// a double click (and every further press of the same multi-click) calls onDoubleClick with the
// row under the pointer and is consumed, as is the release that ends it over a row. Presses
// below the last row, and any with a modifier held, pass untouched.
class DiskSpacePointerMonitor final : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(int row)>;

    DiskSpacePointerMonitor(QAbstractItemView *table, Action onClick, Action onDoubleClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] std::optional<int> rowAt(const QMouseEvent &event) const;
    bool handle(const QMouseEvent &event, DiskSpacePointerAction action);

    QAbstractItemView *m_table;
    Action m_onClick;
    Action m_onDoubleClick;
    DiskSpaceClickCounter m_clicks;
};

} // namespace Bifold
