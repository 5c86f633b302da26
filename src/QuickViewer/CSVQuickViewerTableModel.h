#pragma once

#include "QuickViewer/CSVColumn.h"
#include "QuickViewer/CSVRow.h"

#include <QAbstractTableModel>
#include <QList>

namespace Bifold {

// The item model behind a previewed CSV table: one column per CSVColumn, with its title as
// horizontal header text and its width as the header's size hint, and one row per CSVRow. A
// row shorter than the header answers "" for its missing cells. Displayed texts and titles are
// cut after their first 1,000 characters (on a character boundary, with "…" after the cut), so
// that a huge field does not have to be laid out at every paint; fullTextRole gives a cell's
// whole text.
class CSVQuickViewerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int fullTextRole = Qt::UserRole;

    // What update() changed.
    enum class Change { none, rows, columns };

    explicit CSVQuickViewerTableModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<CSVColumn> &columns() const noexcept { return m_columns; }
    [[nodiscard]] const QList<CSVRow> &rows() const noexcept { return m_rows; }

    // Takes new lists. Equal lists change nothing. Other columns reset the model; other rows
    // alone are removed and inserted without a reset, so the views keep their column widths.
    Change update(QList<CSVColumn> columns, QList<CSVRow> rows);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text as a cell shows it: its first 1,000 characters, then "…" when it is longer.
    [[nodiscard]] static QString displayText(const QString &text);

private:
    [[nodiscard]] const QString &cellText(const QModelIndex &index) const;

    QList<CSVColumn> m_columns;
    QList<CSVRow> m_rows;
};

} // namespace Bifold
