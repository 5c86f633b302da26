#pragma once

#include "QuickViewer/MarkdownBlock.h"

#include <QAbstractListModel>
#include <QList>

namespace Bifold {

// The rows of the Markdown block list: one per block. Its display and accessible texts are the
// block's plain text; a picture is announced by its alt text, or as "Image" without one.
class MarkdownBlockListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit MarkdownBlockListModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<MarkdownBlock> &blocks() const noexcept { return m_blocks; }
    void setBlocks(QList<MarkdownBlock> blocks);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<MarkdownBlock> m_blocks;
};

} // namespace Bifold
