/*
 * Turns changes of the model's hit list into row insertions, a removal or a reset that attached
 * views can follow. hitsChanged compares the list's length with m_rows, the count views were last
 * told, while data and idAt read the hits straight from the list. m_rows and the id index change
 * together, between the begin and end calls, so rowCount and rowOf describe the same rows.
 */
#include "SearchHitsTableModel.h"

#include "Bifold/Support/ByteCountFormatter.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "SearchCells.h"

#include <utility>

namespace Bifold {

SearchHitsTableModel::SearchHitsTableModel(SearchViewModel *model, QObject *parent)
    : QAbstractTableModel(parent)
    , m_model(model)
{
    connect(model, &SearchViewModel::hitsChanged, this, &SearchHitsTableModel::hitsChanged);
    hitsChanged();
}

int SearchHitsTableModel::rowCount(const QModelIndex &parent) const
{
    // Hits have no children, so a valid parent has no rows; the table itself is the invalid
    // parent.
    return parent.isValid() ? 0 : m_rows;
}

int SearchHitsTableModel::columnCount(const QModelIndex &parent) const
{
    // The last enumerator doubles as the column count, 4, so a new column belongs before it.
    return parent.isValid() ? 0 : Column::columns;
}

QVariant SearchHitsTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_model || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // A new run empties the hits before the rows are removed: rows on their way out show
    // nothing.
    if (index.row() >= m_model->hits().size())
        return {};
    const SearchHit &hit = m_model->hits()[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Column::name:
            return hit.name;
        case Column::path:
            return hit.parentPath;
        case Column::size:
            return sizeCell(hit.size);
        case Column::date:
            return dateCell(hit.modified);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == Column::path)
        return hit.parentPath.toHtmlEscaped();
    if (role == Qt::TextAlignmentRole && index.column() == Column::size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SearchHitsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Column::name:
        return tr("Name");
    case Column::path:
        return tr("Path");
    case Column::size:
        return tr("Size");
    case Column::date:
        return tr("Date");
    default:
        return {};
    }
}

// An id whose row has not been inserted yet gives nothing, even if the model already holds the
// hit.
std::optional<int> SearchHitsTableModel::rowOf(const QString &id) const
{
    const auto found = m_rowByID.constFind(id);
    if (found == m_rowByID.constEnd())
        return std::nullopt;
    return *found;
}

QString SearchHitsTableModel::idAt(int row) const
{
    // Both bounds are needed: until a removal is announced, m_rows still counts rows whose hits
    // are already gone from the list.
    if (!m_model || row < 0 || row >= m_rows || row >= m_model->hits().size())
        return {};
    return m_model->hits()[row].id();
}

void SearchHitsTableModel::hitsChanged()
{
    const QList<SearchHit> empty;
    const QList<SearchHit> &hits = m_model ? m_model->hits() : empty;
    const int count = static_cast<int>(hits.size());
    if (count == m_rows)
        return;
    if (count == 0) {
        // m_rows is at least 1 here, as equal counts returned above, so the range is never empty.
        beginRemoveRows({}, 0, m_rows - 1);
        m_rows = 0;
        m_rowByID.clear();
        endRemoveRows();
        return;
    }
    if (count < m_rows) {
        // Not a change a search makes; shown right all the same.
        beginResetModel();
        m_rows = count;
        m_rowByID.clear();
        for (int row = 0; row < count; ++row)
            m_rowByID.insert(hits[row].id(), row);
        endResetModel();
        return;
    }
    // With 3 rows shown and 5 hits in the list, rows 3 to 4 are announced and only those two hits
    // are indexed.
    beginInsertRows({}, m_rows, count - 1);
    for (int row = m_rows; row < count; ++row) {
        // The first hit of an id wins, as the model's cursor lookup does.
        const QString id = hits[row].id();
        if (!m_rowByID.contains(id))
            m_rowByID.insert(id, row);
    }
    m_rows = count;
    endInsertRows();
}

} // namespace Bifold
