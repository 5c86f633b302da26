#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/ViewModel/PanelSide.h"

#include <QPointer>
#include <QTableView>

#include <optional>

namespace Bifold {

class ActiveTableFocus;
class FilePanelViewModel;
class PanelPointerMonitor;
class PanelTableModel;

// The listing table of one file panel, bound to its panel model (not owned).
//
// The cursor is the table's current row and its only selected row, both ways: the panel's
// cursorID() is shown (and scrolled to) whenever it changes, and moving the current row (keys,
// clicks) writes setCursorID(). Nothing the table does writes "no cursor": not a reset of the
// rows, not a Ctrl-click that deselects the row. A reload of the same listing keeps the scroll
// offset. Marks are drawn by the row delegate (a red dot and a red name), never as selection.
//
// Keys: Up, Down, Page Up and Page Down as in any table; Home and End go to the first and last
// row; Left and Right do nothing; Return and keypad Enter open the cursor's row (a file through
// openFileRequested, anything else through the panel) and never reach the parent widgets. Tab
// is not taken. The columns fill the table's width by PanelColumnLayout (a fixed row height,
// fixed sections that cannot be moved, clicked or sorted, no horizontal scrolling).
//
// Pointer (see PanelPointerMonitor): every click on a row first emits activateRequested(),
// then the panel is told (rowClicked, rowRightClicked, rowShiftClicked with the cursor before
// the click as the anchor), then the signal of the same name is emitted. A double click on a
// file moves the cursor there and emits openFileRequested with the cursor's file; on any other
// row it opens the row through the panel. A right click on a row moves the cursor, is consumed
// with its release and emits rowRightClicked with the global position: the place for a context
// menu. Clicks below the rows only reach the table.
//
// Focus: focusSideChanged(side) when the table takes the focus and (nothing) when it loses it,
// except to a popup; updateActiveFocus() pulls the focus back into an active panel's table.
class PanelTableView : public QTableView
{
    Q_OBJECT

public:
    PanelTableView(FilePanelViewModel *panel, PanelSide side, QWidget *parent = nullptr);
    ~PanelTableView() override;

    [[nodiscard]] FilePanelViewModel *panel() const noexcept;
    [[nodiscard]] PanelTableModel *tableModel() const noexcept { return m_model; }
    [[nodiscard]] PanelSide side() const noexcept { return m_side; }

    // The row under a point of the viewport, across the table's whole width; nothing below the
    // rows. For drops and menus.
    [[nodiscard]] std::optional<PanelRow> rowAtPosition(const QPoint &viewportPosition) const;
    // Tints the row a drag now over the table would drop onto; nothing clears it.
    void setDropHighlightRowID(std::optional<QString> id);

    // Whether the panel is the window's active one and may pull the focus back now (not while
    // the launcher or a menu of the window is up); see ActiveTableFocus.
    void updateActiveFocus(bool isActive, bool restoresFocus);

    // Fits the columns to the table's width again and scrolls back to the left edge, for a
    // split view whose divider moved.
    void restoreColumnLayout();

Q_SIGNALS:
    // A pointer action on a row is about to act: the panel should become the active one.
    void activateRequested();
    // The user asked to open a file: Return or a double click on a file row.
    void openFileRequested(const Bifold::FileURL &url);
    void rowClicked(const Bifold::PanelRow &row);
    void rowDoubleClicked(const Bifold::PanelRow &row);
    void rowRightClicked(const Bifold::PanelRow &row, const QPoint &globalPosition);
    void rowShiftClicked(const std::optional<QString> &anchorID, const Bifold::PanelRow &row);
    // The window's focus state for this table: the side on focus-in, nothing on focus-out.
    void focusSideChanged(std::optional<Bifold::PanelSide> side);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void returnKeyPressed();
    void pointerClicked(const PanelRow &row);
    void pointerDoubleClicked(const PanelRow &row);
    void pointerRightClicked(const PanelRow &row, const QPoint &globalPosition);
    void pointerShiftClicked(const std::optional<QString> &anchorID, const PanelRow &row);

    void rowsReset();
    // Shows the panel's cursor as the current and selected row; scrolls to it when asked.
    void showCursor(bool scrolls);
    void currentRowChanged(const QModelIndex &current);
    void keepCursorSelected();
    void applyColumnLayout();
    void applyRowHeight();

    QPointer<FilePanelViewModel> m_panel;
    PanelSide m_side;
    PanelTableModel *m_model = nullptr;
    PanelPointerMonitor *m_pointer = nullptr;
    ActiveTableFocus *m_focus = nullptr;
    // The model's writes are shown without being written back.
    bool m_showingCursor = false;
    // What the rows were last reset for: a new listing scrolls to the cursor, the same keeps
    // the offset.
    std::optional<QString> m_shownListing;
};

} // namespace Bifold
