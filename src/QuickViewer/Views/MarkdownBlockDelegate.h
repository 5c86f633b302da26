#pragma once

#include "QuickViewer/MarkdownBlock.h"
#include "QuickViewer/Views/MarkdownBlockListModel.h"
#include "QuickViewer/Views/MarkdownBlockRendering.h"
#include "QuickViewer/Views/MarkdownTableColumns.h"

#include <QAbstractItemDelegate>
#include <QCache>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QSet>

#include <memory>
#include <optional>

namespace Bifold {

// Draws the Markdown block list's rows: each block from a small document of its own, with the
// list's padding around all blocks and the spacing between them. Heights are kept per width;
// documents only for the blocks drawn or measured last, and decoded pictures only for blocks
// near the visible ones. Pictures are decoded on the worker pool at their drawn size when their
// block is first drawn. Main thread only.
class MarkdownBlockDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    struct Selection
    {
        int row = -1;
        MarkdownBlockRendering::Selection range;
    };

    explicit MarkdownBlockDelegate(QObject *parent = nullptr);
    ~MarkdownBlockDelegate() override;

    // The blocks the model's rows show; forgets everything kept for the blocks before.
    void setBlocks(const MarkdownBlockListModel *model);
    // The list's viewport width; every row is as wide.
    void setWidth(int width);
    [[nodiscard]] int width() const noexcept { return m_width; }
    void setStyle(const QFont &font, const QPalette &palette, qreal devicePixelRatio);
    void setSelection(std::optional<Selection> selection);

    // Where a block's own coordinates start inside its row.
    [[nodiscard]] static QPoint blockOrigin(int row);
    // A row's block (or table row) laid out at the current width; nothing for a row that does
    // not exist. The pointer is valid until the next call.
    [[nodiscard]] MarkdownBlockRendering *rendering(int row);
    // Keeps decoded pictures only for rows near those shown.
    void keepPicturesNear(int firstRow, int lastRow);
    [[nodiscard]] bool hasPicture(int row) const { return m_pictures.contains(row); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

Q_SIGNALS:
    // A picture was decoded for a row that is still near the visible ones.
    void pictureDecoded(int row);

private:
    void forgetLayouts();
    void decodePicture(int row, const MarkdownBlockRendering &rendering);
    [[nodiscard]] MarkdownBlockRendering *newRendering(int row);

    QList<MarkdownBlock> m_blocks;
    QList<MarkdownListRow> m_rows;
    const MarkdownBlockListModel *m_model = nullptr;
    int m_width = 0;
    QFont m_font;
    QPalette m_palette;
    qreal m_devicePixelRatio = 1;
    std::optional<Selection> m_selection;

    mutable QCache<int, MarkdownBlockRendering> m_renderings;
    // Per table block, the column widths all its rows share.
    QHash<int, std::shared_ptr<const MarkdownTableColumns>> m_tableColumns;
    mutable QList<int> m_heights;
    QHash<int, QImage> m_pictures;
    mutable QSet<int> m_decoding;
    QSet<int> m_undecodable;
    int m_nearFirst = 0;
    int m_nearLast = -1;
    // Counts block lists and styles, so that a picture decoded for an older one is dropped.
    quint64 m_generation = 0;
};

} // namespace Bifold
