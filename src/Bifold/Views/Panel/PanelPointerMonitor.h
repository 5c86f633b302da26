#pragma once

#include "Bifold/Listing/PanelRow.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QTableView;
class QWidget;

namespace Bifold {

// The mouse behaviour of a panel table that an item view does not have: it watches the
// table's viewport (so each panel sees only its own table), calls a handler for clicks on
// rows, and decides whether the table gets the event too. Modifiers are Shift, Ctrl, Alt and
// Meta (the keypad flag is ignored).
//
// - Left press without modifiers on a row: onClick; passed on.
// - Double click without modifiers on a row: onDoubleClick; consumed with the release after
//   it, so the table never sees the double click.
// - Left press or double click with Shift alone on a row: onShiftClick with the cursor before
//   the click as the anchor; passed on (a shift-double-click is a second shift click).
// - Left press with Ctrl, Alt or Meta: untouched.
// - Right press on a row, any modifiers: onRightClick with the global position; consumed with
//   its release. Off a row both pass.
// A row is the known row under the pointer's height, across the whole width; a table row
// beyond the known rows (the table has not caught up with a new listing) is none. While
// PanelContextMenu::isTracking() holds every event passes untouched.
class PanelPointerMonitor final : public QObject
{
    Q_OBJECT

public:
    struct Handlers
    {
        std::function<void(const PanelRow &)> onClick;
        std::function<void(const PanelRow &)> onDoubleClick;
        std::function<void(const PanelRow &, const QPoint &globalPosition)> onRightClick;
        std::function<void(const std::optional<QString> &anchorID, const PanelRow &)> onShiftClick;
    };

    // Watches table's viewport for the table's lifetime; the table is the parent.
    PanelPointerMonitor(QTableView *table, Handlers handlers);

    // The rows on screen and the panel's cursor; the table keeps them current.
    void setRows(QList<PanelRow> rows);
    void setCursorID(std::optional<QString> id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class PointerAction {
        click,
        doubleClick,
        shiftClick,
        leftRelease,
        rightClick,
        rightRelease
    };

    [[nodiscard]] static std::optional<PointerAction> action(const QEvent &event);
    // Whether the event is consumed.
    bool handle(PointerAction action, const QPoint &position, const QPoint &globalPosition);
    [[nodiscard]] std::optional<PanelRow> row(const QPoint &position) const;

    // Both outlive the monitor, a child of the table. Plain pointers: the viewport still gets
    // events while the table is being destroyed, when a QPointer<QTableView> would no longer
    // point to a table.
    QTableView *m_table;
    QWidget *m_viewport;
    Handlers m_handlers;
    QList<PanelRow> m_rows;
    std::optional<QString> m_cursorID;
    bool m_swallowsLeftRelease = false;
    bool m_swallowsRightRelease = false;
};

} // namespace Bifold
