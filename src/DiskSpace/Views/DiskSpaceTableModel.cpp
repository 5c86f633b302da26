/*
 * Presents the report's items as table rows and columns without keeping a copy: each cell is read
 * from the report when a view asks for it. The constructor's connections turn the report's paired
 * "about to" and "done" signals into Qt's begin and end calls, which lets a view follow the
 * changes row by row. Table rows are item indexes plus offset(); data() takes the shift off again
 * and treats a negative result as the parent row.
 */
#include "DiskSpaceTableModel.h"

#include "Bifold/Support/ByteCountFormatter.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "DiskSpace/Views/DiskSpaceReportTexts.h"

namespace Bifold {

namespace {

QVariant alignment(int column)
{
    if (column == DiskSpaceTableModel::sizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
}

} // namespace

DiskSpaceTableModel::DiskSpaceTableModel(DiskSpaceModel *report, QObject *parent)
    : QAbstractTableModel(parent)
    , m_report(report)
{
    // The flag goes up before the begin call and down after the end call, so code that Qt runs
    // from inside either call finds isChangingRows() true. With a parent row, item 0 is announced
    // as table row 1.
    connect(report, &DiskSpaceModel::itemAboutToBeInserted, this, [this](qsizetype index) {
        const int row = int(index) + offset();
        m_isChangingRows = true;
        beginInsertRows({}, row, row);
    });
    connect(report, &DiskSpaceModel::itemInserted, this, [this] {
        endInsertRows();
        m_isChangingRows = false;
    });
    connect(report, &DiskSpaceModel::itemsAboutToBeRemoved, this,
            [this](qsizetype first, qsizetype last) {
                // Both ends are inclusive, as beginRemoveRows() expects: items 2 to 4 below a
                // parent row are table rows 3 to 5.
                m_isChangingRows = true;
                beginRemoveRows({}, int(first) + offset(), int(last) + offset());
            });
    connect(report, &DiskSpaceModel::itemsRemoved, this, [this] {
        endRemoveRows();
        m_isChangingRows = false;
    });
    connect(report, &DiskSpaceModel::itemsAboutToBeReset, this, [this] {
        m_isChangingRows = true;
        beginResetModel();
    });
    connect(report, &DiskSpaceModel::itemsReset, this, [this] {
        endResetModel();
        m_isChangingRows = false;
    });
    connect(report, &DiskSpaceModel::selectedIDsChanged, this, [this] {
        // The handler is not told which ids changed, so the whole name column is announced. An
        // empty table has no last row to name, hence the check.
        if (const int rows = rowCount(); rows > 0)
            Q_EMIT dataChanged(index(0, nameColumn), index(rows - 1, nameColumn), {MarkedRole});
    });
}

int DiskSpaceTableModel::offset() const
{
    return m_report && m_report->rows().hasParentRow() ? 1 : 0;
}

int DiskSpaceTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    if (parent.isValid() || !m_report)
        return 0;
    return int(m_report->items().size()) + offset();
}

int DiskSpaceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant DiskSpaceTableModel::data(const QModelIndex &index, int role) const
{
    // The check refuses rows outside the current count, which keeps the at() below within the
    // items.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !m_report)
        return {};
    // With a parent row, table row 0 gives -1 and table row 1 gives item 0; without one, table row
    // 0 is item 0.
    const int itemRow = index.row() - offset();
    if (itemRow < 0) {
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == nameColumn ? DiskSpaceRowList::parentID() : QString();
        case Qt::TextAlignmentRole:
            return alignment(index.column());
        case SymbolRole:
            return DiskSpaceReportTexts::symbol(DiskSpaceRowList::parentEntry());
        case MarkedRole:
            return false;
        case ParentRole:
            return true;
        case IDRole:
            return DiskSpaceRowList::parentID();
        default:
            return {};
        }
    }
    // Items are read in place: the table asks for every visible cell on each paint.
    const DiskSpaceItem &item = m_report->items().at(itemRow);
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == nameColumn ? item.name : formatByteCount(item.byteCount);
    case Qt::TextAlignmentRole:
        return alignment(index.column());
    case SymbolRole:
        return DiskSpaceReportTexts::symbol(DiskSpaceRowList::entryFor(item));
    case MarkedRole:
        return m_report->selectedIDs().contains(item.id);
    case ParentRole:
        return false;
    case IDRole:
        return item.id;
    default:
        return {};
    }
}

QVariant DiskSpaceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case nameColumn:
        return DiskSpaceReportTexts::nameColumnTitle();
    case sizeColumn:
        return DiskSpaceReportTexts::sizeColumnTitle();
    default:
        return {};
    }
}

Qt::ItemFlags DiskSpaceTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable and enabled, never editable, dragged or dropped on.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace Bifold
