#include "CSVQuickViewerTableModel.h"

#include <QSize>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Bifold {
namespace {

constexpr qsizetype displayedLength = 1000;

} // namespace

CSVQuickViewerTableModel::CSVQuickViewerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

CSVQuickViewerTableModel::Change CSVQuickViewerTableModel::update(QList<CSVColumn> columns,
                                                                  QList<CSVRow> rows)
{
    if (columns != m_columns) {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows = std::move(rows);
        endResetModel();
        return Change::columns;
    }
    if (rows == m_rows)
        return Change::none;
    // A reset would make the views forget the column widths the user dragged, so the rows are
    // swapped as a removal and an insertion.
    if (!m_rows.isEmpty()) {
        beginRemoveRows({}, 0, static_cast<int>(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    }
    return Change::rows;
}

int CSVQuickViewerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CSVQuickViewerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

const QString &CSVQuickViewerTableModel::cellText(const QModelIndex &index) const
{
    static const QString missing;
    const QList<QString> &cells = m_rows.at(index.row()).cells;
    return index.column() < cells.size() ? cells.at(index.column()) : missing;
}

QVariant CSVQuickViewerTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cellText(index));
    case fullTextRole:
        return cellText(index);
    default:
        return {};
    }
}

QVariant CSVQuickViewerTableModel::headerData(int section, Qt::Orientation orientation,
                                              int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const CSVColumn &column = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(column.title);
    case fullTextRole:
        return column.title;
    case Qt::SizeHintRole:
        // Only the width is the model's to say; the header's height follows its style.
        return QSize(static_cast<int>(std::lround(column.width)), 0);
    default:
        return {};
    }
}

Qt::ItemFlags CSVQuickViewerTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString CSVQuickViewerTableModel::displayText(const QString &text)
{
    if (text.size() <= displayedLength)
        return text;
    // Whether the cut falls inside a character depends only on the text around it, so the
    // boundary finder looks at a short window rather than the whole field (a surrogate pair
    // may straddle the cut).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               QStringView(text).first(std::min(text.size(), displayedLength + 2)));
    finder.setPosition(displayedLength);
    qsizetype cut = displayedLength;
    if (!finder.isAtBoundary())
        cut = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    return text.first(cut) + u'…';
}

} // namespace Bifold
