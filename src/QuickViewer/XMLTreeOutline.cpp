/*
 * Flattens a preview tree into one pre-order vector and then answers every query by position in
 * it. The constructor fills the entries through appendEntries, positionOf searches them by id, and
 * both visibility queries hand a half-open range to appendVisible, which jumps over closed
 * subtrees by their end. The entries do not change after construction, and their node pointers
 * stay valid because m_document holds the tree.
 */
#include "QuickViewer/XMLTreeOutline.h"

#include <algorithm>
#include <utility>

namespace Bifold {

namespace {

void appendEntries(const std::vector<XMLNode> &nodes, int depth,
                   std::vector<XMLTreeOutline::Entry> &entries)
{
    // The builder bounds the nesting depth, so the recursion is bounded too.
    for (const XMLNode &node : nodes) {
        // An index is kept instead of a reference because the recursive call can reallocate
        // entries. A root with two leaf children gives positions 0, 1 and 2 with ends 3, 2 and 3.
        const std::size_t position = entries.size();
        entries.push_back({&node, depth, 0});
        if (node.children)
            appendEntries(*node.children, depth + 1, entries);
        entries[position].end = static_cast<int>(entries.size());
    }
}

} // namespace

XMLTreeOutline::XMLTreeOutline(std::shared_ptr<const XMLPreviewDocument> document)
    : m_document(std::move(document))
{
    if (m_document)
        appendEntries(m_document->roots, 0, m_entries);
}

std::optional<int> XMLTreeOutline::positionOf(qint64 id) const
{
    // Ids grow in document order, so the entries are sorted by id.
    const auto found = std::ranges::lower_bound(m_entries, id, {},
                                                [](const Entry &entry) { return entry.node->id; });
    // The search stops at the first id not below the one wanted, so an absent id lands on another
    // node or at the end.
    if (found == m_entries.end() || found->node->id != id)
        return std::nullopt;
    return static_cast<int>(found - m_entries.begin());
}

std::vector<int> XMLTreeOutline::visiblePositions(const QSet<qint64> &expanded) const
{
    std::vector<int> positions;
    appendVisible(0, size(), expanded, positions);
    return positions;
}

std::vector<int> XMLTreeOutline::visibleDescendants(int position,
                                                    const QSet<qint64> &expanded) const
{
    std::vector<int> positions;
    // The scan starts past the group itself, so its own id need not be in expanded. A leaf gives
    // an empty range.
    appendVisible(position + 1, m_entries[position].end, expanded, positions);
    return positions;
}

void XMLTreeOutline::appendVisible(int from, int to, const QSet<qint64> &expanded,
                                   std::vector<int> &positions) const
{
    int position = from;
    while (position < to) {
        positions.push_back(position);
        const Entry &entry = m_entries[position];
        // A closed group hides its whole subtree.
        position =
            entry.node->children && !expanded.contains(entry.node->id) ? entry.end : position + 1;
    }
}

} // namespace Bifold
