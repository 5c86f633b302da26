/*
 * Shows Markdown blocks in a list view and turns mouse and key events into text selection, copying
 * and opened links. The mouse handlers pass a point through hitAt() to get a row and block
 * coordinates, then ask that row's rendering for a character or a link. A press records where the
 * selection starts and which link lies there, moves extend the selection, and the release decides
 * whether the link is followed. A new style or width goes to the delegate before a layout is
 * scheduled, so that rows are measured with it.
 */
#include "MarkdownBlockList.h"

#include "QuickViewer/Views/MarkdownBlockListModel.h"
#include "QuickViewer/Views/MarkdownBlockStyle.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace Bifold {

MarkdownBlockList::MarkdownBlockList(QWidget *parent)
    : QListView(parent)
    , m_model(new MarkdownBlockListModel(this))
    , m_delegate(new MarkdownBlockDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setLayoutMode(QListView::Batched);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the heights of the
    // rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a link.
    setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    applyStyle();

    connect(m_delegate, &MarkdownBlockDelegate::pictureDecoded, this, [this](int row) {
        viewport()->update(blockRect(row).adjusted(-MarkdownBlockStyle::listPadding, 0,
                                                   MarkdownBlockStyle::listPadding, 0));
    });
}

MarkdownBlockList::~MarkdownBlockList() = default;

const QList<MarkdownBlock> &MarkdownBlockList::blocks() const
{
    return m_model->blocks();
}

void MarkdownBlockList::setBlocks(QList<MarkdownBlock> blocks)
{
    m_selection.reset();
    m_isSelecting = false;
    m_pressedLink.clear();
    // The model goes before the delegate, which copies the blocks and rows from it.
    m_model->setBlocks(std::move(blocks));
    m_delegate->setWidth(viewport()->width());
    m_delegate->setBlocks(m_model);
}

void MarkdownBlockList::applyStyle()
{
    m_delegate->setStyle(font(), palette(), devicePixelRatioF());
    scheduleDelayedItemsLayout();
}

void MarkdownBlockList::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        applyStyle();
    }
}

void MarkdownBlockList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (m_delegate->width() == viewport()->width())
        return;
    m_delegate->setWidth(viewport()->width());
    // Rows are as tall as their text at this width: they are measured again, in batches.
    scheduleDelayedItemsLayout();
}

void MarkdownBlockList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // Looked up after drawing, which may have started decodes; their results arrive later through
    // the event loop and are checked against this range. In a document shorter than the viewport
    // no row lies at the bottom edge, so the last row stands in.
    const QModelIndex first = indexAt(QPoint(0, 0));
    const QModelIndex last = indexAt(QPoint(0, viewport()->height() - 1));
    if (first.isValid())
        m_delegate->keepPicturesNear(first.row(),
                                     last.isValid() ? last.row() : m_model->rowCount() - 1);
}

QRect MarkdownBlockList::blockRect(int row) const
{
    const QRect item = visualRect(m_model->index(row, 0));
    if (!item.isValid())
        return {};
    MarkdownBlockRendering *block = rendering(row);
    const QPoint origin = item.topLeft() + MarkdownBlockDelegate::blockOrigin(row);
    return {origin, QSize(item.width() - 2 * MarkdownBlockStyle::listPadding,
                          block ? qCeil(block->height()) : 0)};
}

MarkdownBlockRendering *MarkdownBlockList::rendering(int row) const
{
    return m_delegate->rendering(row);
}

// Without a row, finds the one under the point; with one, the point may lie outside it and gets
// coordinates beyond the block. For row 0 scrolled to the top, the point (50, 20) becomes (42, 12)
// with a padding of 8.
MarkdownBlockList::Hit MarkdownBlockList::hitAt(QPoint viewportPoint, int row) const
{
    if (row < 0) {
        const QModelIndex index = indexAt(viewportPoint);
        if (!index.isValid())
            return {};
        row = index.row();
    }
    const QRect item = visualRect(m_model->index(row, 0));
    if (!item.isValid())
        return {};
    return {row, QPointF(viewportPoint - item.topLeft() - MarkdownBlockDelegate::blockOrigin(row))};
}

void MarkdownBlockList::setTextSelection(std::optional<MarkdownBlockDelegate::Selection> selection)
{
    // Kept twice, here for copying and in the delegate for drawing. The whole viewport is updated,
    // since the old and the new selection may lie in different blocks.
    m_selection = selection;
    m_delegate->setSelection(selection);
    viewport()->update();
}

// The selection holds character positions, so it still fits after the row's document has left the
// cache and been built again.
QString MarkdownBlockList::selectedText() const
{
    if (!m_selection)
        return {};
    MarkdownBlockRendering *block = rendering(m_selection->row);
    return block ? block->selectedText(m_selection->range) : QString();
}

void MarkdownBlockList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const Hit hit = hitAt(event->position().toPoint());
    MarkdownBlockRendering *block = rendering(hit.row);
    const std::optional<int> position = block ? block->positionAt(hit.point) : std::nullopt;
    m_pressedLink = block ? block->linkAt(hit.point) : QString();
    if (!position) {
        m_isSelecting = false;
        setTextSelection(std::nullopt);
        return;
    }
    m_isSelecting = true;
    setTextSelection(MarkdownBlockDelegate::Selection{hit.row, {*position, *position}});
}

void MarkdownBlockList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || !m_isSelecting || !m_selection) {
        const Hit hit = hitAt(point);
        const MarkdownBlockRendering *block = rendering(hit.row);
        if (block != nullptr && !block->linkAt(hit.point).isEmpty())
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    // The selection stays inside the block where it began, however far the pointer goes.
    const Hit hit = hitAt(point, m_selection->row);
    MarkdownBlockRendering *block = rendering(m_selection->row);
    if (!block)
        return;
    // A pointer 30 above the text is moved to its top edge, one far below to its bottom edge, so
    // that dragging out of the block selects up to the nearest line.
    const QRectF text = block->documentRect();
    const QPointF clamped(std::clamp(hit.point.x(), text.left(), text.right()),
                          std::clamp(hit.point.y(), text.top(), text.bottom()));
    if (const std::optional<int> position = block->positionAt(clamped)) {
        MarkdownBlockDelegate::Selection selection = *m_selection;
        selection.range.position = *position;
        setTextSelection(selection);
    }
}

void MarkdownBlockList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    m_isSelecting = false;
    // Cleared at once, so that no later release can follow it. Selected text means that the user
    // dragged, and the link is not followed; otherwise the release has to be over the same target
    // as the press.
    const QString pressedLink = std::exchange(m_pressedLink, QString());
    if (pressedLink.isEmpty() || !selectedText().isEmpty())
        return;
    const Hit hit = hitAt(event->position().toPoint());
    const MarkdownBlockRendering *block = rendering(hit.row);
    if (block != nullptr && block->linkAt(hit.point) == pressedLink)
        followLink(pressedLink);
}

void MarkdownBlockList::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseDoubleClickEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    MarkdownBlockRendering *block = rendering(hit.row);
    if (!block)
        return;
    // Qt sends this event in place of a second press, so m_isSelecting and m_pressedLink are still
    // cleared from the first release: moving on does not change the word, and letting go opens no
    // link.
    if (const std::optional<int> position = block->positionAt(hit.point))
        setTextSelection(MarkdownBlockDelegate::Selection{hit.row, block->wordAt(*position)});
}

void MarkdownBlockList::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (const QString text = selectedText(); !text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        // Accepted even with nothing selected, so that the base class does not copy the text of
        // its current row.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MarkdownBlockList::followLink(const QString &target)
{
    const QUrl url(target);
    if (!MarkdownBlockStyle::isFollowableLink(url))
        return;
    QDesktopServices::openUrl(url);
}

} // namespace Bifold
