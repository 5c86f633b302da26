#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace Bifold {

class DiskSpaceModel;

// The rows of a disk-usage report as a table of two columns, name and size, for the report's
// list. It follows the report's two-phase item signals one by one (a row per inserted item, runs
// of removed rows, a reset only when a run or a folder starts with other rows), shifted by one
// row while the parent row ".." comes first. Marks change the name cells' MarkedRole.
class DiskSpaceTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { nameColumn = 0, sizeColumn = 1, columnCount_ = 2 };
    enum Role {
        // The row's system image name (QString).
        SymbolRole = Qt::UserRole + 1,
        // The row is marked (bool); never the parent row.
        MarkedRole,
        // The row is the parent row ".." (bool).
        ParentRole,
        // The row's id (QString): an item's path or "..".
        IDRole,
    };

    // The report is not owned; the table shows nothing once it is gone.
    explicit DiskSpaceTableModel(DiskSpaceModel *report, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Between the two phases of a change of rows: the current row Qt moves meanwhile is not the
    // user's choice.
    [[nodiscard]] bool isChangingRows() const noexcept { return m_isChangingRows; }

private:
    [[nodiscard]] int offset() const;

    QPointer<DiskSpaceModel> m_report;
    bool m_isChangingRows = false;
};

} // namespace Bifold
