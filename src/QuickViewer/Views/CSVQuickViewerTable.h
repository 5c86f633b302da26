#pragma once

#include "QuickViewer/CSVColumn.h"
#include "QuickViewer/CSVRow.h"

#include <QList>
#include <QTableView>

namespace Bifold {

class CSVQuickViewerTableModel;

// The table of a CSV preview: read-only, one row selected at a time, rows 22 pixels high, no
// sorting, columns that the user may resize from 72 to 4,000 pixels but not reorder. Cell texts
// stay on one line and are elided at the end; Ctrl+C copies the current cell's whole text.
class CSVQuickViewerTable final : public QTableView
{
    Q_OBJECT

public:
    explicit CSVQuickViewerTable(QWidget *parent = nullptr);
    // Shows `model`, which the table takes over.
    explicit CSVQuickViewerTable(CSVQuickViewerTableModel *model, QWidget *parent = nullptr);

    // Shows these lists. Lists equal to the shown ones change nothing; other columns rebuild
    // every column at its own width; other rows alone keep the columns and the widths the user
    // dragged.
    void setContents(QList<CSVColumn> columns, QList<CSVRow> rows);

    [[nodiscard]] CSVQuickViewerTableModel *tableModel() const noexcept { return m_model; }

    static constexpr int fixedRowHeight = 22;
    static constexpr int minimumColumnWidth = 72;
    static constexpr int maximumColumnWidth = 4000;

protected:
    [[nodiscard]] int sizeHintForColumn(int column) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyColumnWidths();

    CSVQuickViewerTableModel *m_model = nullptr;
};

} // namespace Bifold
