#pragma once

#include "Bifold/Listing/PanelRow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace Bifold {

class FilePanelViewModel;

// The rows of one panel as a table: "Name", "Path" (only while the panel shows a search
// listing), "Size" and "Date".
//
// The model holds the panel's rows as of its last reset and answers from that copy, so the
// table never sees a row count that changed under it. It resets when the panel announces new
// rows, and when the "Path" column comes or goes; a cursor lookup (rowIndex) costs one hash
// lookup; a change of the marked rows is one dataChanged over the "Name" cells of all rows. The
// panel is not owned; once it is gone the model keeps its rows and shows no marks.
class PanelTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Column { name, path, size, date };

    enum Role {
        // Whether the row is marked (a Bool).
        MarkedRole = Qt::UserRole + 1,
        // Whether a drag now over the table would drop onto this row (a Bool).
        DropHighlightRole,
    };

    explicit PanelTableModel(FilePanelViewModel *panel, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    [[nodiscard]] FilePanelViewModel *panel() const noexcept;
    // The rows shown, in table order.
    [[nodiscard]] const QList<PanelRow> &rows() const noexcept { return m_rows; }
    [[nodiscard]] const PanelRow &row(int index) const { return m_rows.at(index); }
    // The table row of the row with that id.
    [[nodiscard]] std::optional<int> rowIndex(const QString &id) const;
    [[nodiscard]] bool isMarked(int index) const;

    [[nodiscard]] bool showsParentPath() const noexcept { return m_showsParentPath; }
    [[nodiscard]] Column column(int section) const;
    // The section of a column; nothing for "Path" outside a search listing.
    [[nodiscard]] std::optional<int> section(Column kind) const;

    // The row a drag now over the table would drop onto; nothing clears the highlight. Only the
    // rows that change are repainted, and an unchanged value repaints nothing.
    [[nodiscard]] const std::optional<QString> &dropHighlightID() const noexcept
    {
        return m_dropHighlightID;
    }
    void setDropHighlightID(std::optional<QString> id);
    [[nodiscard]] bool isDropHighlighted(int index) const;

    // What the "Size" and "Date" cells show: the size as a byte count (a volume's capacity),
    // and the modification date; empty when the row has none.
    [[nodiscard]] static QString sizeText(const PanelRow &row);
    [[nodiscard]] static QString dateText(const PanelRow &row);

private:
    void resetRows();
    void locationChanged();
    void marksChanged();
    void repaintRow(const std::optional<QString> &id);

    QPointer<FilePanelViewModel> m_panel;
    QList<PanelRow> m_rows;
    bool m_showsParentPath = false;
    std::optional<QString> m_dropHighlightID;
};

} // namespace Bifold
