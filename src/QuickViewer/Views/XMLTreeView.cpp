/*
 * Presents a flat list as a tree: the row model's roles give each row its depth, its label and
 * whether it is an open group, and the delegate turns these into an indent, a triangle and text.
 * Painting and mouse handling get the triangle's place from the same function, so the clickable
 * area matches the drawn one. Key and mouse handlers first deal with copying and toggling, and
 * pass what is left to QListView. A toggle goes to the viewer model by the row's id; nothing here
 * stores which groups are open.
 */
#include "XMLTreeView.h"

#include "QuickViewer/XMLQuickViewerModel.h"
#include "QuickViewer/XMLTreeRowModel.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>

namespace Bifold {

namespace {

// A label is drawn on one line: a long text shows its start only, its line breaks as spaces.
// Copying still gives the whole label.
constexpr qsizetype maximumDisplayLength = 1024;

QString displayLine(QString text)
{
    // Cutting comes first, so the loop below and the later eliding handle at most 1024 code units,
    // however long the label is.
    if (text.size() > maximumDisplayLength) {
        qsizetype length = maximumDisplayLength;
        // If unit 1023 is the first half of a surrogate pair, cutting at 1024 would split the
        // character, so 1023 units are kept.
        if (text[length - 1].isHighSurrogate())
            --length;
        text.truncate(length);
    }
    for (QChar &character : text) {
        if (character == u'\n' || character == u'\r' || character == u'\t')
            character = u' ';
    }
    return text;
}

// The square-ended slot after the indent, as tall as the row. With 16 pixels a level, a row at
// left 0 and depth 3 gets pixels 48 to 63.
QRect disclosureRectFor(const QRect &rowRect, int depth)
{
    return {rowRect.left() + depth * XMLTreeView::indentation, rowRect.top(),
            XMLTreeView::indentation, rowRect.height()};
}

class XMLRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group =
            option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QColor primary =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // On a selected row both colours become the highlighted text colour, so that attributes
        // and comments stay readable on the highlight.
        const QColor secondary =
            selected ? primary : option.palette.color(group, QPalette::PlaceholderText);

        const int depth = index.data(XMLTreeRowModel::depthRole).toInt();
        const QRect disclosure = disclosureRectFor(option.rect, depth);
        if (index.data(XMLTreeRowModel::isGroupRole).toBool())
            drawTriangle(painter, disclosure, index.data(XMLTreeRowModel::isExpandedRole).toBool(),
                         primary);

        const auto kind = index.data(XMLTreeRowModel::kindRole).value<XMLTreeRowModel::NodeKind>();
        const QFontMetrics metrics(option.font);
        painter->setFont(option.font);
        // QRect::right() is the last pixel inside, hence the + 1: at depth 3 in a row starting at
        // 0, the slot ends at 63 and the text starts at 64. Rows without a triangle keep the slot
        // empty, so siblings line up.
        QRect text = option.rect.adjusted(disclosure.right() + 1 - option.rect.left(), 0, 0, 0);
        // Each call draws into what is left of the row and then moves the left edge past the drawn
        // text, so the attributes follow the name. Once no width remains, further parts are
        // skipped.
        const auto draw = [&](const QString &part, const QColor &color) {
            if (text.width() <= 0 || part.isEmpty())
                return;
            const QString shown =
                metrics.elidedText(displayLine(part), Qt::ElideRight, text.width());
            painter->setPen(color);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            text.setLeft(text.left() + metrics.horizontalAdvance(shown));
        };
        draw(index.data(XMLTreeRowModel::nameRole).toString(),
             kind == XMLTreeRowModel::NodeKind::comment ? secondary : primary);
        if (kind == XMLTreeRowModel::NodeKind::element)
            draw(index.data(XMLTreeRowModel::attributesRole).toString(), secondary);
        painter->restore();
    }

    // The height depends on the font alone, not on the row, as the view's uniform item sizes
    // require. Without a known width the hint falls back to 16 * 8 = 128 pixels.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        // Two pixels between rows.
        return {option.rect.width() > 0 ? option.rect.width() : indentation * 8,
                QFontMetrics(option.font).height() + 2};
    }

private:
    static constexpr int indentation = XMLTreeView::indentation;

    // An open group points down, 8 wide and 5 high; a closed one points right, 5 wide and 8 high.
    static void drawTriangle(QPainter *painter, const QRect &box, bool open, const QColor &color)
    {
        const QPointF centre = QRectF(box).center();
        const qreal size = 4;
        QPainterPath triangle;
        if (open) {
            triangle.moveTo(centre.x() - size, centre.y() - size / 2);
            triangle.lineTo(centre.x() + size, centre.y() - size / 2);
            triangle.lineTo(centre.x(), centre.y() + size / 2 + 1);
        } else {
            triangle.moveTo(centre.x() - size / 2, centre.y() - size);
            triangle.lineTo(centre.x() - size / 2, centre.y() + size);
            triangle.lineTo(centre.x() + size / 2 + 1, centre.y());
        }
        triangle.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(triangle, color);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
};

} // namespace

XMLTreeView::XMLTreeView(XMLQuickViewerModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The list may then measure one row and use that size for the rest, so a delegate with varying
    // heights would break the layout.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Labels are elided to the row's width, so there is nothing to scroll to sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(8, 8, 8, 8);
    setItemDelegate(new XMLRowDelegate(this));
    // The model is borrowed, not owned, and must outlive this view.
    setModel(model->rows());
}

// visualRect() gives viewport coordinates, the same as the mouse events' positions. The empty
// rectangle contains no point, so the handlers need no separate group test.
QRect XMLTreeView::disclosureRect(const QModelIndex &index) const
{
    if (!index.data(XMLTreeRowModel::isGroupRole).toBool())
        return {};
    return disclosureRectFor(visualRect(index), index.data(XMLTreeRowModel::depthRole).toInt());
}

void XMLTreeView::toggle(const QModelIndex &index)
{
    if (!index.data(XMLTreeRowModel::isGroupRole).toBool())
        return;
    const qint64 id = index.data(XMLTreeRowModel::idRole).toLongLong();
    m_model->setExpanded(id, !m_model->isExpanded(id));
}

void XMLTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    // With no current row the index is invalid and its data converts to false, so the key goes on
    // to QListView.
    const QModelIndex current = currentIndex();
    const bool isGroup = current.data(XMLTreeRowModel::isGroupRole).toBool();
    const bool isOpen = current.data(XMLTreeRowModel::isExpandedRole).toBool();
    // Only a key that would change the state is taken: Right on an open group or Left on a closed
    // one keeps its usual list behaviour.
    if (event->modifiers() == Qt::NoModifier && isGroup &&
        ((event->key() == Qt::Key_Right && !isOpen) || (event->key() == Qt::Key_Left && isOpen))) {
        toggle(current);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void XMLTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() &&
        disclosureRect(index).contains(event->position().toPoint())) {
        // The row is made current before the toggle, because toggling can change the rows and
        // leave this index stale.
        setCurrentIndex(index);
        toggle(index);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

// Qt sends the second press of a quick pair as a double click instead of a press, so without this
// handler two fast clicks would toggle only once.
void XMLTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click on a triangle toggles again rather than opening the row.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() &&
        disclosureRect(index).contains(event->position().toPoint())) {
        toggle(index);
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void XMLTreeView::copySelection() const
{
    QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Selected indexes come in no promised order; rows picked as 7, 2, 5 are copied as 2, 5, 7. An
    // empty selection has already returned, leaving the clipboard as it was.
    std::ranges::sort(selected, {}, &QModelIndex::row);
    QStringList labels;
    labels.reserve(selected.size());
    for (const QModelIndex &index : selected)
        labels.append(index.data(Qt::DisplayRole).toString());
    QApplication::clipboard()->setText(labels.join(u'\n'));
}

} // namespace Bifold
