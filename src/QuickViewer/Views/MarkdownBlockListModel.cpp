/*
 * Flattens the blocks into list rows and gives each row its text. setBlocks() builds the row table
 * inside a model reset, rowCount() reports its size, and data() follows a row back to its block or
 * table row. After a table, a row's number can differ from its block's number.
 */
#include "MarkdownBlockListModel.h"

#include <QStringList>

#include <variant>

namespace Bifold {

namespace {

// The last branch serves the contents with a text of their own; a new type without one does not
// compile until it gets a branch.
[[nodiscard]] QString plainText(const MarkdownBlock &block)
{
    return std::visit(
        [](const auto &content) -> QString {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, MarkdownBlock::Code>) {
                return content.code;
            } else if constexpr (std::is_same_v<Content, MarkdownTable> ||
                                 std::is_same_v<Content, MarkdownBlock::Rule>) {
                return {};
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Image>) {
                return content.alt.isEmpty()
                           ? MarkdownBlockListModel::tr("Image", "accessibility label of a picture")
                           : content.alt;
            } else {
                return content.text.text();
            }
        },
        block.content);
}

// An empty cell keeps its tab, so that a later cell can still be told by its column.
[[nodiscard]] QString plainText(const MarkdownTableRow &row)
{
    QStringList cells;
    for (const MarkdownTableCell &cell : row.cells)
        cells.append(cell.text.text());
    return cells.join(u'\t');
}

} // namespace

MarkdownBlockListModel::MarkdownBlockListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void MarkdownBlockListModel::setBlocks(QList<MarkdownBlock> blocks)
{
    beginResetModel();
    m_blocks = std::move(blocks);
    m_rows.clear();
    m_rows.reserve(m_blocks.size());
    // A paragraph, a table of two rows and a rule give {0, -1}, {1, 0}, {1, 1} and {2, -1}. A
    // table without rows gets no list row.
    for (int block = 0; block < m_blocks.size(); ++block) {
        if (const auto *table = std::get_if<MarkdownTable>(&m_blocks[block].content)) {
            for (int row = 0; row < table->rows.size(); ++row)
                m_rows.append({block, row});
        } else {
            m_rows.append({block, -1});
        }
    }
    endResetModel();
}

int MarkdownBlockListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MarkdownBlockListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const MarkdownListRow row = m_rows[index.row()];
    const MarkdownBlock &block = m_blocks[row.block];
    if (row.tableRow >= 0)
        return plainText(std::get<MarkdownTable>(block.content).rows[row.tableRow]);
    return plainText(block);
    return {};
}

} // namespace Bifold
