/*
 * Presents the visible part of an outline as list rows, where m_positions maps each row to a
 * position in m_outline. Those positions stay in ascending order, which lets rowOf and close use
 * binary search and lets isOpen tell a group's state from the row after it. Open state is
 * therefore never stored here: open and close splice a block of positions in or out, and reset
 * replaces outline and positions together.
 */
#include "QuickViewer/XMLTreeRowModel.h"

#include "Bifold/Support/ReleaseOnWorker.h"
#include "QuickViewer/XMLNodeLabel.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace Bifold {

XMLTreeRowModel::XMLTreeRowModel(QObject *parent)
    : QAbstractListModel(parent)
{}

XMLTreeRowModel::~XMLTreeRowModel()
{
    releaseOnWorker(std::pair(std::move(m_outline), std::move(m_positions)));
}

int XMLTreeRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

QVariant XMLTreeRowModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row is within m_positions, so the lookups below need no bounds checks of
    // their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const XMLTreeOutline::Entry &entry = m_outline->entry(m_positions[row]);
    const XMLNode &node = *entry.node;
    switch (role) {
    case Qt::DisplayRole:
        return XMLNodeLabel::text(node);
    case depthRole:
        return entry.depth;
    case kindRole:
        if (std::holds_alternative<XMLNode::Element>(node.kind))
            return QVariant::fromValue(NodeKind::element);
        // Whatever is neither an element nor text is reported as a comment, so a further kind of
        // node would need its own test here.
        return QVariant::fromValue(
            std::holds_alternative<XMLNode::Text>(node.kind) ? NodeKind::text : NodeKind::comment);
    case nameRole:
        if (const auto *element = std::get_if<XMLNode::Element>(&node.kind))
            return element->name;
        return XMLNodeLabel::text(node);
    case attributesRole:
        if (const auto *element = std::get_if<XMLNode::Element>(&node.kind))
            return XMLNodeLabel::attributesText(element->attributes);
        return QString();
    case isGroupRole:
        return node.children.has_value();
    case isExpandedRole:
        return isOpen(row);
    case idRole:
        return node.id;
    default:
        return {};
    }
}

QList<qint64> XMLTreeRowModel::ids() const
{
    QList<qint64> ids;
    ids.reserve(static_cast<qsizetype>(m_positions.size()));
    for (const int position : m_positions)
        ids.append(m_outline->entry(position).node->id);
    return ids;
}

std::optional<int> XMLTreeRowModel::rowOf(qint64 id) const
{
    if (!m_outline)
        return std::nullopt;
    const std::optional<int> position = m_outline->positionOf(id);
    if (!position)
        return std::nullopt;
    // The rows are in outline order.
    const auto found = std::ranges::lower_bound(m_positions, *position);
    // A node inside a closed group is in the outline but has no row. With positions 0, 1 and 4, a
    // search for 2 stops at 4 and gives nothing.
    if (found == m_positions.end() || *found != *position)
        return std::nullopt;
    return static_cast<int>(found - m_positions.begin());
}

void XMLTreeRowModel::reset(std::shared_ptr<const XMLTreeOutline> outline,
                            std::vector<int> positions)
{
    beginResetModel();
    // After the swaps the parameters hold the old tree and rows. They are given up only once
    // endResetModel has told the views to drop what they knew of them.
    std::swap(m_outline, outline);
    std::swap(m_positions, positions);
    endResetModel();
    releaseOnWorker(std::pair(std::move(outline), std::move(positions)));
}

bool XMLTreeRowModel::isOpen(int row) const
{
    // A group has at least one child, and its first child comes right after it in the outline.
    const int position = m_positions[row];
    // If a root at position 0 has end 3, the rows 0, 3 mean it is closed and 0, 1, 2, 3 mean it is
    // open.
    return m_outline->entry(position).node->children &&
           static_cast<std::size_t>(row) + 1 < m_positions.size() &&
           m_positions[row + 1] == position + 1;
}

void XMLTreeRowModel::open(qint64 id, const QSet<qint64> &expanded)
{
    const std::optional<int> row = rowOf(id);
    // Inserting under a group that is already open would duplicate its rows, so that case leaves
    // here, as do leaves and hidden nodes.
    if (!row || !m_outline->entry(m_positions[*row]).node->children || isOpen(*row))
        return;
    const std::vector<int> descendants = m_outline->visibleDescendants(m_positions[*row], expanded);
    const int first = *row + 1;
    // The last row is inclusive: three descendants under row 2 are announced as rows 3 to 5. A
    // group has at least one child, so the range is not empty.
    beginInsertRows({}, first, first + static_cast<int>(descendants.size()) - 1);
    m_positions.insert(m_positions.begin() + first, descendants.begin(), descendants.end());
    endInsertRows();
    // The new rows went in below the group, so its own row number still holds.
    const QModelIndex changed = index(*row);
    Q_EMIT dataChanged(changed, changed, {isExpandedRole});
}

void XMLTreeRowModel::close(qint64 id)
{
    const std::optional<int> row = rowOf(id);
    if (!row || !isOpen(*row))
        return;
    const int end = m_outline->entry(m_positions[*row]).end;
    const auto first = m_positions.begin() + *row + 1;
    // Every position below end belongs to the subtree, including rows of nested open groups. With
    // positions 0, 1, 2, 5 and an end of 5 for row 0, the search stops at 5 and rows 1 and 2 go.
    const auto last = std::lower_bound(first, m_positions.end(), end);
    const int count = static_cast<int>(last - first);
    beginRemoveRows({}, *row + 1, *row + count);
    m_positions.erase(first, last);
    endRemoveRows();
    const QModelIndex changed = index(*row);
    Q_EMIT dataChanged(changed, changed, {isExpandedRole});
}

} // namespace Bifold
