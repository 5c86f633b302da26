#include "CSVQuickViewerTable.h"

#include "QuickViewer/CSVQuickViewerTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <cmath>
#include <utility>

namespace Bifold {
namespace {

// Draws a cell's text on one line, 4 pixels in from both edges, elided at the end; the style
// draws the rest (background, selection, focus).
class CellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = std::exchange(item.text, QString());
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        constexpr int inset = 4;
        const QRect textRect = item.rect.adjusted(inset, 0, -inset, 0);
        if (text.isEmpty() || textRect.width() <= 0)
            return;
        QPalette::ColorGroup group = QPalette::Disabled;
        if (item.state.testFlag(QStyle::State_Enabled))
            group =
                item.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const QPalette::ColorRole role = item.state.testFlag(QStyle::State_Selected)
                                             ? QPalette::HighlightedText
                                             : QPalette::Text;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, role));
        painter->drawText(textRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                          item.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

// The column titles. The model gives each column's width as its size hint, so the height comes
// from the style alone: one line of the header's font.
class ColumnHeader final : public QHeaderView
{
public:
    explicit ColumnHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {}

    [[nodiscard]] QSize sizeHint() const override
    {
        QSize hint = QHeaderView::sizeHint();
        QStyleOptionHeader option;
        option.initFrom(this);
        option.orientation = Qt::Horizontal;
        const QSize text(0, fontMetrics().height());
        hint.setHeight(
            style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, this).height());
        return hint;
    }
};

} // namespace

CSVQuickViewerTable::CSVQuickViewerTable(QWidget *parent)
    : CSVQuickViewerTable(new CSVQuickViewerTableModel, parent)
{}

CSVQuickViewerTable::CSVQuickViewerTable(CSVQuickViewerTableModel *model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
{
    m_model->setParent(this);
    setHorizontalHeader(new ColumnHeader(this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setAlternatingRowColors(true);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);

    QHeaderView *vertical = verticalHeader();
    vertical->hide();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setMinimumSectionSize(fixedRowHeight);
    vertical->setDefaultSectionSize(fixedRowHeight);

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setTextElideMode(Qt::ElideRight);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setMinimumSectionSize(minimumColumnWidth);
    header->setMaximumSectionSize(maximumColumnWidth);
    header->setSectionResizeMode(QHeaderView::Interactive);
}

void CSVQuickViewerTable::setContents(QList<CSVColumn> columns, QList<CSVRow> rows)
{
    if (m_model->update(std::move(columns), std::move(rows)) ==
        CSVQuickViewerTableModel::Change::columns)
        applyColumnWidths();
}

void CSVQuickViewerTable::applyColumnWidths()
{
    // One pass over all sections: resizing them one by one recomputes every section's position
    // each time, which takes minutes for the million columns of a line of commas.
    QHeaderView *header = horizontalHeader();
    header->resizeSections(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The scroll range follows the new widths at once rather than at the next turn of the event
    // loop: scrolled beyond the last column, the header would draw every one of its sections.
    updateGeometries();
}

int CSVQuickViewerTable::sizeHintForColumn(int column) const
{
    // The parsed width, never a measurement of the cells: measuring would lay out the visible
    // rows' texts for every column.
    const QList<CSVColumn> &columns = m_model->columns();
    if (column < 0 || column >= columns.size())
        return -1;
    return static_cast<int>(std::lround(columns.at(column).width));
}

void CSVQuickViewerTable::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        // The whole text, not the display text that is cut for long fields.
        const QModelIndex current = currentIndex();
        if (current.isValid())
            QApplication::clipboard()->setText(
                current.data(CSVQuickViewerTableModel::fullTextRole).toString());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace Bifold
