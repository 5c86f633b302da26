/*
 * Measures and draws the rows of a Markdown list. Both sizeHint() and paint() go through
 * rendering(), which takes a row's document from a cache or builds it, then lays it out at the
 * current width. A picture takes a longer way: its first paint starts a decode on the thread pool,
 * the result returns to the main thread through a watcher, and a signal then leads to a repaint or
 * a new measurement. A generation number marks decodes begun before a change of blocks or style,
 * whose results are ignored.
 */
#include "MarkdownBlockDelegate.h"

#include "QuickViewer/Views/MarkdownBlockStyle.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace Bifold {

namespace {

namespace Style = MarkdownBlockStyle;

// Documents kept for drawing and measuring; a screenful of blocks is far fewer.
constexpr int keptRenderings = 256;
// Rows either side of the visible ones whose pictures stay decoded.
constexpr int pictureReach = 24;

// Runs on a pool thread, so it works on its arguments alone and touches no member. The size is in
// device pixels. Bytes that do not decode give a null image.
[[nodiscard]] QImage decodedPicture(const QByteArray &bytes, QSize pixelSize,
                                    qreal devicePixelRatio)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(pixelSize);
    QImage image = reader.read();
    if (!image.isNull())
        image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

MarkdownBlockDelegate::MarkdownBlockDelegate(QObject *parent)
    : QAbstractItemDelegate(parent)
    , m_renderings(keptRenderings)
{}

MarkdownBlockDelegate::~MarkdownBlockDelegate() = default;

// The model must hold the new blocks already, since they are copied from it here. Pictures, failed
// decodes and the selection are keyed by row, and a row number now means another block.
void MarkdownBlockDelegate::setBlocks(const MarkdownBlockListModel *model)
{
    m_blocks = model->blocks();
    m_rows = model->listRows();
    m_model = model;
    m_pictures.clear();
    m_undecodable.clear();
    m_selection.reset();
    forgetLayouts();
}

void MarkdownBlockDelegate::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_heights.fill(-1, m_rows.size());
}

// Fonts and colours are built into the documents, so these are dropped. Decoded pictures depend
// only on the pixel ratio and survive a change of font or palette.
void MarkdownBlockDelegate::setStyle(const QFont &font, const QPalette &palette,
                                     qreal devicePixelRatio)
{
    m_font = font;
    m_palette = palette;
    if (devicePixelRatio != m_devicePixelRatio)
        m_pictures.clear();
    m_devicePixelRatio = devicePixelRatio;
    forgetLayouts();
}

void MarkdownBlockDelegate::forgetLayouts()
{
    // Makes the results of running decodes stale. m_decoding has to be emptied along with this,
    // because a stale result returns before it removes its row, and that row could not be decoded
    // again.
    ++m_generation;
    m_renderings.clear();
    m_tableColumns.clear();
    m_decoding.clear();
    m_heights.fill(-1, m_rows.size());
}

void MarkdownBlockDelegate::setSelection(std::optional<Selection> selection)
{
    m_selection = selection;
}

QPoint MarkdownBlockDelegate::blockOrigin(int row)
{
    return {Style::listPadding, row == 0 ? Style::listPadding : 0};
}

MarkdownBlockRendering *MarkdownBlockDelegate::rendering(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    MarkdownBlockRendering *found = m_renderings.object(row);
    if (!found) {
        found = newRendering(row);
        // The cache deletes an object costlier than its whole budget at once; one fits.
        [[maybe_unused]] const bool kept = m_renderings.insert(row, found);
        Q_ASSERT_X(kept, "MarkdownBlockDelegate::rendering", "the cache holds a rendering");
    }
    // Costs nothing when the width is unchanged. With a width of 600 and a padding of 8 the block
    // gets 584; the floor of 1 covers a list narrower than its padding.
    found->layOut(std::max(1, m_width - 2 * Style::listPadding));
    return found;
}

MarkdownBlockRendering *MarkdownBlockDelegate::newRendering(int row)
{
    const MarkdownListRow listRow = m_rows[row];
    const MarkdownBlock &block = m_blocks[listRow.block];
    if (listRow.tableRow >= 0) {
        const auto &table = std::get<MarkdownTable>(block.content);
        // A reference into the hash: the first row built for a table stores the column widths
        // there, and its other rows reuse them.
        std::shared_ptr<const MarkdownTableColumns> &columns = m_tableColumns[listRow.block];
        if (!columns)
            columns = std::make_shared<const MarkdownTableColumns>(table, m_font);
        return new MarkdownBlockRendering(table, listRow.tableRow, columns, m_font, m_palette);
    }
    auto *rendering = new MarkdownBlockRendering(block, m_font, m_palette);
    // Kept outside the cache, so that a document built again for this row does not start a decode
    // known to fail.
    if (m_undecodable.contains(row))
        rendering->dropPicture();
    return rendering;
}

QSize MarkdownBlockDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= m_rows.size())
        return {};
    if (m_heights[row] < 0) {
        // Measuring builds or reuses the block's document; nothing else changes.
        auto *self = const_cast<MarkdownBlockDelegate *>(this);
        m_heights[row] = static_cast<int>(std::ceil(self->rendering(row)->height()));
    }
    const int blockHeight = m_heights[row];
    const bool isLast = row + 1 == m_rows.size();
    // The rows of one table meet: the spacing between them lies inside the table's box.
    const bool continuesTable =
        !isLast && m_rows[row].tableRow >= 0 && m_rows[row + 1].block == m_rows[row].block;
    // A block 20.2 high is rounded up to 21. In the middle of the list its row is 33 high with a
    // spacing of 12; as the only row it is 37, with a padding of 8 above and below.
    int height = blockOrigin(row).y() + blockHeight;
    if (isLast)
        height += Style::listPadding;
    else if (blockHeight > 0 && !continuesTable)
        height += Style::blockSpacing;
    return {m_width, height};
}

void MarkdownBlockDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const int row = index.row();
    auto *self = const_cast<MarkdownBlockDelegate *>(this);
    MarkdownBlockRendering *block = self->rendering(row);
    if (!block)
        return;
    const QImage *picture = nullptr;
    if (block->kind() == MarkdownBlockRendering::Kind::picture) {
        if (const auto found = m_pictures.constFind(row); found != m_pictures.cend())
            picture = &*found;
        else
            self->decodePicture(row, *block);
    }
    std::optional<MarkdownBlockRendering::Selection> selection;
    if (m_selection && m_selection->row == row)
        selection = m_selection->range;

    painter->save();
    painter->translate(option.rect.topLeft() + blockOrigin(row));
    block->paint(*painter, m_palette, picture, selection);
    painter->restore();
}

void MarkdownBlockDelegate::decodePicture(int row, const MarkdownBlockRendering &rendering)
{
    if (m_decoding.contains(row))
        return;
    const auto *image = std::get_if<MarkdownBlock::Image>(&m_blocks[m_rows[row].block].content);
    if (!image || !image->data)
        return;
    m_decoding.insert(row);
    // Logical size to device pixels: 400 by 300 at a ratio of 1.5 is decoded at 600 by 450.
    const QSize pixelSize = (rendering.pictureRect().size() * m_devicePixelRatio).toSize();
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), so that a decode that ends at once is still reported. The
    // lambda runs on the main thread.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, row, generation = m_generation] {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                m_decoding.remove(row);
                QImage picture = watcher->result();
                if (picture.isNull()) {
                    // The header promised a picture that does not decode: the block falls back
                    // to its alt text, which has another height.
                    m_undecodable.insert(row);
                    if (MarkdownBlockRendering *block = m_renderings.object(row))
                        block->dropPicture();
                    m_heights[row] = -1;
                    if (m_model)
                        Q_EMIT sizeHintChanged(m_model->index(row, 0));
                    return;
                }
                // The rows shown have moved on meanwhile; the picture is dropped and decoded again
                // when its row is next painted.
                if (row < m_nearFirst - pictureReach || row > m_nearLast + pictureReach)
                    return;
                m_pictures.insert(row, picture);
                Q_EMIT pictureDecoded(row);
            });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), decodedPicture,
                                         *image->data, pixelSize, m_devicePixelRatio));
}

// With rows 100 to 110 visible, the pictures of rows 76 to 134 stay.
void MarkdownBlockDelegate::keepPicturesNear(int firstRow, int lastRow)
{
    m_nearFirst = firstRow;
    m_nearLast = lastRow;
    for (auto picture = m_pictures.begin(); picture != m_pictures.end();) {
        if (picture.key() < firstRow - pictureReach || picture.key() > lastRow + pictureReach)
            picture = m_pictures.erase(picture);
        else
            ++picture;
    }
}

} // namespace Bifold
