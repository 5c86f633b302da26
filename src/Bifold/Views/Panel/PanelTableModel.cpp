/*
 * Serves a panel's rows to a table from a local copy that the panel's signals refresh. New rows
 * and a changed set of columns both end in a full reset, while marks and the drop highlight are
 * announced as changed cells. Marks are not copied: isMarked() asks the panel each time. The
 * "Path" column shifts the sections after it by one, so column(), section() and columnCount() have
 * to agree on the same flag.
 */
#include "PanelTableModel.h"

#include "Bifold/Support/ByteCountFormatter.h"
#include "Bifold/Support/DateFormatter.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"

namespace Bifold {

// The panel must not be null here, as its rows and location are read at once.
PanelTableModel::PanelTableModel(FilePanelViewModel *panel, QObject *parent)
    : QAbstractTableModel(parent)
    , m_panel(panel)
    , m_rows(panel->rows())
    , m_showsParentPath(panel->location().isSearch())
{
    connect(panel, &FilePanelViewModel::rowsChanged, this, &PanelTableModel::resetRows);
    connect(panel, &FilePanelViewModel::locationChanged, this, &PanelTableModel::locationChanged);
    connect(panel, &FilePanelViewModel::selectedIDsChanged, this, &PanelTableModel::marksChanged);
}

FilePanelViewModel *PanelTableModel::panel() const noexcept
{
    return m_panel;
}

int PanelTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PanelTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_showsParentPath ? 4 : 3;
}

QVariant PanelTableModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index of another model or one outside the current counts, which keeps the
    // m_rows.at() below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PanelRow &shown = m_rows.at(index.row());
    const Column kind = column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (kind) {
        case Column::name:
            return shown.title;
        case Column::path:
            return shown.parentPath.value_or(QString());
        case Column::size:
            return sizeText(shown);
        case Column::date:
            return dateText(shown);
        }
        return {};
    case Qt::TextAlignmentRole: {
        const Qt::Alignment horizontal =
            kind == Column::size || kind == Column::date ? Qt::AlignTrailing : Qt::AlignLeading;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case MarkedRole:
        return isMarked(index.row());
    case DropHighlightRole:
        return isDropHighlighted(index.row());
    default:
        return {};
    }
}

QVariant PanelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header gets nothing, where the base class would number the rows.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column kind = column(section);
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal =
            kind == Column::size || kind == Column::date ? Qt::AlignTrailing : Qt::AlignLeading;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (kind) {
    case Column::name:
        return tr("Name");
    case Column::path:
        return tr("Path");
    case Column::size:
        return tr("Size");
    case Column::date:
        return tr("Date");
    }
    return {};
}

Qt::ItemFlags PanelTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

std::optional<int> PanelTableModel::rowIndex(const QString &id) const
{
    if (!m_panel)
        return std::nullopt;
    // The panel's index describes these very rows: the copy is taken whenever they change.
    const std::optional<qsizetype> index = m_panel->rowIndex(id);
    // The row is checked against the copy as well: if the panel has changed and the reset has not
    // run yet, its index may point past the end or at a different row.
    if (!index || *index >= m_rows.size() || m_rows.at(*index).id != id)
        return std::nullopt;
    return int(*index);
}

bool PanelTableModel::isMarked(int index) const
{
    // The index must be a row of the current copy; it is not checked here.
    return (m_panel != nullptr) && m_panel->selectedIDs().contains(m_rows.at(index).id);
}

PanelTableModel::Column PanelTableModel::column(int section) const
{
    if (section == 0)
        return Column::name;
    if (m_showsParentPath) {
        if (section == 1)
            return Column::path;
        // Maps the later sections onto the numbering without "Path": in a search, section 2
        // becomes 1 and gives the size, and section 3 becomes 2 and gives the date.
        --section;
    }
    return section == 1 ? Column::size : Column::date;
}

std::optional<int> PanelTableModel::section(Column kind) const
{
    switch (kind) {
    case Column::name:
        return 0;
    case Column::path:
        // The inverse of column(): in a search, size and date move from 1 and 2 to 2 and 3.
        return m_showsParentPath ? std::optional<int>(1) : std::nullopt;
    case Column::size:
        return m_showsParentPath ? 2 : 1;
    case Column::date:
        return m_showsParentPath ? 3 : 2;
    }
    return std::nullopt;
}

void PanelTableModel::setDropHighlightID(std::optional<QString> id)
{
    if (id == m_dropHighlightID)
        return;
    // The new id is stored before either row is announced, because a view that repaints asks
    // isDropHighlighted(). The old id is kept to repaint the row that loses the tint.
    const std::optional<QString> previous = std::exchange(m_dropHighlightID, std::move(id));
    repaintRow(previous);
    repaintRow(m_dropHighlightID);
}

bool PanelTableModel::isDropHighlighted(int index) const
{
    // Compares ids, not row numbers, so after a reset the highlight follows its row to a new
    // place.
    return m_dropHighlightID && m_rows.at(index).id == *m_dropHighlightID;
}

QString PanelTableModel::sizeText(const PanelRow &row)
{
    return row.size ? formatByteCount(*row.size) : QString();
}

QString PanelTableModel::dateText(const PanelRow &row)
{
    return row.modified ? formatAbbreviatedDate(toQDateTime(*row.modified)) : QString();
}

void PanelTableModel::resetRows()
{
    // Rows and column flag change inside one reset, since both the row count and the column count
    // may differ afterwards.
    beginResetModel();
    m_rows = m_panel->rows();
    m_showsParentPath = m_panel->location().isSearch();
    endResetModel();
}

void PanelTableModel::locationChanged()
{
    // The rows of an empty search listing and of an empty folder are alike (".." alone), so the
    // rows need not change when the "Path" column does.
    if (m_panel->location().isSearch() != m_showsParentPath)
        resetRows();
}

void PanelTableModel::marksChanged()
{
    if (m_rows.isEmpty())
        return;
    // Spans all rows because the slot is not told which marks changed. Without the check above, an
    // empty table would announce invalid indexes.
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {MarkedRole});
}

void PanelTableModel::repaintRow(const std::optional<QString> &id)
{
    if (!id)
        return;
    // An id that is no longer among the rows announces nothing, as when the highlighted row has
    // left the listing.
    if (const std::optional<int> found = rowIndex(*id))
        Q_EMIT dataChanged(index(*found, 0), index(*found, columnCount() - 1), {DropHighlightRole});
}

} // namespace Bifold
