#include "MarkdownBlockListModel.h"

#include <QStringList>

#include <variant>

namespace Bifold {

namespace {

[[nodiscard]] QString plainText(const MarkdownBlock &block)
{
    return std::visit(
        [](const auto &content) -> QString {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, MarkdownBlock::Code>) {
                return content.code;
            } else if constexpr (std::is_same_v<Content, MarkdownTable>) {
                QStringList rows;
                for (const MarkdownTableRow &row : content.rows) {
                    QStringList cells;
                    for (const MarkdownTableCell &cell : row.cells)
                        cells.append(cell.text.text());
                    rows.append(cells.join(u'\t'));
                }
                return rows.join(u'\n');
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Image>) {
                return content.alt.isEmpty()
                           ? MarkdownBlockListModel::tr("Image", "accessibility label of a picture")
                           : content.alt;
            } else if constexpr (std::is_same_v<Content, MarkdownBlock::Rule>) {
                return {};
            } else {
                return content.text.text();
            }
        },
        block.content);
}

} // namespace

MarkdownBlockListModel::MarkdownBlockListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void MarkdownBlockListModel::setBlocks(QList<MarkdownBlock> blocks)
{
    beginResetModel();
    m_blocks = std::move(blocks);
    endResetModel();
}

int MarkdownBlockListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_blocks.size());
}

QVariant MarkdownBlockListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return plainText(m_blocks[index.row()]);
    return {};
}

} // namespace Bifold
