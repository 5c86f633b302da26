#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <optional>

namespace Bifold {

class SearchViewModel;

// The search sheet's results: the model's hits as rows of Name, Path, Size and Date. The hits
// only grow while a search runs and are emptied when one starts, so new hits are inserted as
// rows and an emptied list removes them: the table is never reset for a run, however many hits
// come. Rows are read from the model's list, never copied.
class SearchHitsTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { name, path, size, date, columns };

    explicit SearchHitsTableModel(SearchViewModel *model, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The row of the hit with this id, if it is shown.
    [[nodiscard]] std::optional<int> rowOf(const QString &id) const;
    // The id of the hit on a row.
    [[nodiscard]] QString idAt(int row) const;

private:
    void hitsChanged();

    QPointer<SearchViewModel> m_model;
    int m_rows = 0;
    QHash<QString, int> m_rowByID;
};

} // namespace Bifold
