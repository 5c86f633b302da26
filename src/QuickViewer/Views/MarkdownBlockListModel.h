#pragma once

#include "QuickViewer/MarkdownBlock.h"

#include <QAbstractListModel>
#include <QList>

namespace Bifold {

// One row of the Markdown block list: a block, or one row of a table block (a table has a list
// row per table row, so that a long table is laid out only as far as it is shown).
struct MarkdownListRow
{
    int block = 0;
    int tableRow = -1;

    friend bool operator==(const MarkdownListRow &, const MarkdownListRow &) = default;
};

// The rows of the Markdown block list. Their display and accessible texts are the block's plain
// text (a table row's cells separated by tabs); a picture is announced by its alt text, or as
// "Image" without one.
class MarkdownBlockListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit MarkdownBlockListModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<MarkdownBlock> &blocks() const noexcept { return m_blocks; }
    [[nodiscard]] const QList<MarkdownListRow> &listRows() const noexcept { return m_rows; }
    void setBlocks(QList<MarkdownBlock> blocks);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<MarkdownBlock> m_blocks;
    QList<MarkdownListRow> m_rows;
};

} // namespace Bifold
