/*
 * Keeps a table view and its panel model in step, both ways. A cursor change in the panel arrives
 * through cursorIDChanged and ends in showCursor(), which writes the selection while
 * m_showingCursor is set; a move made in the table leaves through currentRowChanged() to
 * setCursorID(). Return and the pointer monitor's callbacks become panel calls and signals. After
 * a model reset, rowsReset() hands on the new rows, refits the columns and shows the cursor again,
 * in that order.
 */
#include "PanelTableView.h"

#include "ActiveTableFocus.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "PanelColumnLayout.h"
#include "PanelListingID.h"
#include "PanelPointerMonitor.h"
#include "PanelRowDelegate.h"
#include "PanelTableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace Bifold {

namespace {

// Runs a panel operation on its own: the view neither waits for it nor outlives it; the panel
// drops what a newer operation replaced.
void start(QCoro::Task<> task)
{
    // A QCoro task runs eagerly, so the work has already reached its first suspension when the
    // handle gets here; dropping the handle on return leaves the coroutine to finish by itself.
    [[maybe_unused]] const QCoro::Task<> started = std::move(task);
}

} // namespace

// The panel must not be null here, since its cursor and location are read below. It may be
// destroyed before the view: m_panel then reads as null, which the handlers test before use.
PanelTableView::PanelTableView(FilePanelViewModel *panel, PanelSide side, QWidget *parent)
    : QTableView(parent)
    , m_panel(panel)
    , m_side(side)
    , m_model(new PanelTableModel(panel, this))
{
    setItemDelegate(new PanelRowDelegate(this));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    applyRowHeight();

    // The columns never exceed the viewport, but scrolling a cell into view could still move
    // the content sideways.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Setting 0 emits valueChanged once more, with 0, and the test ends it there.
        if (value != 0)
            horizontalScrollBar()->setValue(0);
    });

    m_pointer = new PanelPointerMonitor(
        this,
        {.onClick = [this](const PanelRow &row) { pointerClicked(row); },
         .onDoubleClick = [this](const PanelRow &row) { pointerDoubleClicked(row); },
         .onRightClick =
             [this](const PanelRow &row, const QPoint &globalPosition) {
                 pointerRightClicked(row, globalPosition);
             },
         .onShiftClick = [this](const std::optional<QString> &anchorID,
                                const PanelRow &row) { pointerShiftClicked(anchorID, row); }});
    // The monitor otherwise hears of rows and cursor only through the signals connected below, so
    // it needs the present state now.
    m_pointer->setRows(m_model->rows());
    m_pointer->setCursorID(panel->cursorID());
    m_focus = new ActiveTableFocus(this);

    // After the view's own handling of the reset, which clears the current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PanelTableView::rowsReset);
    connect(panel, &FilePanelViewModel::cursorIDChanged, this, [this] {
        m_pointer->setCursorID(m_panel->cursorID());
        showCursor(true);
    });
    // setModel() above created this selection model. Another setModel() call would put a new one
    // in its place and leave these two connections behind on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { keepCursorSelected(); });

    // Recorded before the first reset, so that a reset for the same location counts as a reload
    // and not as a new listing.
    m_shownListing = panelListingID(panel->location());
    showCursor(true);
}

PanelTableView::~PanelTableView() = default;

FilePanelViewModel *PanelTableView::panel() const noexcept
{
    return m_panel;
}

std::optional<PanelRow> PanelTableView::rowAtPosition(const QPoint &viewportPosition) const
{
    // Only the height of the point matters, so any x within the table finds the row. rowAt() gives
    // -1 below the last row.
    const int index = rowAt(viewportPosition.y());
    if (index < 0 || index >= m_model->rowCount())
        return std::nullopt;
    return m_model->row(index);
}

void PanelTableView::setDropHighlightRowID(std::optional<QString> id)
{
    m_model->setDropHighlightID(std::move(id));
}

void PanelTableView::updateActiveFocus(bool isActive, bool restoresFocus)
{
    m_focus->update(isActive, restoresFocus);
}

void PanelTableView::restoreColumnLayout()
{
    applyColumnLayout();
    horizontalScrollBar()->setValue(0);
}

void PanelTableView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        returnKeyPressed();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        event->accept();
        return;
    default:
        // The base class turns navigation keys into moveCursor() calls, so Home and End are
        // settled there.
        QTableView::keyPressEvent(event);
    }
}

// QTableView takes Home and End as moves within the row unless Ctrl is held, so they are mapped to
// rows here: with 120 rows, End gives row 119. Column 0 is enough, as whole rows are selected. An
// empty table yields an invalid index, which moves nothing.
QModelIndex PanelTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int rows = m_model->rowCount();
    switch (cursorAction) {
    case MoveHome:
        return rows > 0 ? m_model->index(0, 0) : QModelIndex();
    case MoveEnd:
        return rows > 0 ? m_model->index(rows - 1, 0) : QModelIndex();
    case MoveLeft:
    case MoveRight:
    case MoveNext:
    case MovePrevious:
        return currentIndex();
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

void PanelTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnLayout();
}

void PanelTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The row height is computed from the font and fixed, so it does not follow a new font by
    // itself.
    if (event->type() == QEvent::FontChange)
        applyRowHeight();
}

void PanelTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    Q_EMIT focusSideChanged(m_side);
}

void PanelTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // A popup (a menu, a completer) borrows the focus and gives it back.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT focusSideChanged(std::nullopt);
}

void PanelTableView::returnKeyPressed()
{
    if (!m_panel)
        return;
    if (const std::optional<FileURL> file = m_panel->cursorFileURL()) {
        Q_EMIT openFileRequested(*file);
        return;
    }
    start(m_panel->returnKeyPressed());
}

void PanelTableView::pointerClicked(const PanelRow &row)
{
    Q_EMIT activateRequested();
    // Slots of activateRequested() may already have run, so the panel pointer is tested after the
    // signal, not before.
    if (m_panel)
        m_panel->rowClicked(row);
    Q_EMIT rowClicked(row);
}

void PanelTableView::pointerDoubleClicked(const PanelRow &row)
{
    Q_EMIT activateRequested();
    if (m_panel) {
        if (row.kind == PanelRow::Kind::file) {
            m_panel->fileDoubleClicked(row);
            // The URL comes from the panel's cursor, not from the row, so it is asked for only
            // after fileDoubleClicked(). Without a URL nothing is opened.
            if (const std::optional<FileURL> file = m_panel->cursorFileURL())
                Q_EMIT openFileRequested(*file);
        } else {
            start(m_panel->open(row));
        }
    }
    Q_EMIT rowDoubleClicked(row);
}

void PanelTableView::pointerRightClicked(const PanelRow &row, const QPoint &globalPosition)
{
    Q_EMIT activateRequested();
    if (m_panel)
        m_panel->rowRightClicked(row);
    Q_EMIT rowRightClicked(row, globalPosition);
}

void PanelTableView::pointerShiftClicked(const std::optional<QString> &anchorID,
                                         const PanelRow &row)
{
    Q_EMIT activateRequested();
    if (m_panel)
        m_panel->rowShiftClicked(row, anchorID);
    Q_EMIT rowShiftClicked(anchorID, row);
}

void PanelTableView::rowsReset()
{
    m_pointer->setRows(m_model->rows());
    applyColumnLayout();
    if (!m_panel)
        return;
    QString listing = panelListingID(m_panel->location());
    // Compared before listing is moved from. Going from A to A gives false, from A to B true.
    const bool isNewListing = listing != m_shownListing;
    m_shownListing = std::move(listing);
    showCursor(isNewListing);
}

void PanelTableView::showCursor(bool scrolls)
{
    if (!m_panel)
        return;
    // The selection model emits its signals inside the calls below. Without the guard, clear()
    // would reach keepCursorSelected() and from there this method again, and setCurrentIndex()
    // would write the cursor back to the panel. The old value returns on every way out.
    const QScopedValueRollback guard(m_showingCursor, true);
    const std::optional<QString> &id = m_panel->cursorID();
    const std::optional<int> row = id ? m_model->rowIndex(*id) : std::nullopt;
    QItemSelectionModel *selection = selectionModel();
    // Either the panel has no cursor or its ID is not among the rows. The table then shows no
    // selection, and the panel keeps its cursor ID.
    if (!row) {
        if (selection->hasSelection() || selection->currentIndex().isValid())
            selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(*row, 0);
    const QItemSelection selected = selection->selection();
    // True for exactly one range that starts and ends on the row: with the cursor on row 4, a
    // range 4 to 4 passes and 4 to 6 does not. When the current index matches too, the selection
    // is left untouched.
    const bool selectsOnlyRow =
        selected.size() == 1 && selected.first().top() == *row && selected.first().bottom() == *row;
    if (selection->currentIndex() != index || !selectsOnlyRow)
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // By default scrollTo() only makes the row visible, so a row already in full view moves
    // nothing.
    if (scrolls)
        scrollTo(index);
}

void PanelTableView::currentRowChanged(const QModelIndex &current)
{
    // A reset clears the current row: that is no move of the cursor.
    if (m_showingCursor || !current.isValid() || !m_panel)
        return;
    // If the panel answers with cursorIDChanged, showCursor() finds this row already current and
    // selected and only scrolls.
    m_panel->setCursorID(m_model->row(current.row()).id);
}

void PanelTableView::keepCursorSelected()
{
    // Only the cursor's row can be deselected (Ctrl-click): it is selected again. A selection
    // that moved ahead of the cursor is followed by currentChanged.
    if (m_showingCursor || selectionModel()->hasSelection())
        return;
    // The row is still current but no longer selected, which is enough for showCursor() to select
    // it anew. Its guard stops the selectionChanged this causes at the test above.
    showCursor(false);
}

void PanelTableView::applyColumnLayout()
{
    // Too narrow to share out; resizeEvent() comes back here once the table has a real width.
    if (width() <= 1)
        return;
    const QList<int> sections =
        PanelColumnLayout(width(), m_model->showsParentPath()).sectionWidths();
    QHeaderView *header = horizontalHeader();
    // The list and the header need not be equally long: four widths over three sections set three,
    // and a section without a width keeps its size.
    for (int section = 0; section < sections.size() && section < header->count(); ++section) {
        if (header->sectionSize(section) != sections[section])
            header->resizeSection(section, sections[section]);
    }
}

void PanelTableView::applyRowHeight()
{
    QHeaderView *rows = verticalHeader();
    // A default size below the minimum is raised to it, so the minimum set by the style has to go
    // down first.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(PanelRowDelegate::rowHeight(font()));
}

} // namespace Bifold
