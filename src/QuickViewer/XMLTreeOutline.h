#pragma once

#include "QuickViewer/XMLNode.h"
#include "QuickViewer/XMLPreviewDocument.h"

#include <QSet>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace Bifold {

// A preview tree laid out flat, for a list that shows it one row per node: every node in
// pre-order (document order) with its depth and the extent of its subtree, so that the rows
// shown under any set of open groups are found without walking the tree. Built once per
// document, off the main thread for a big one; holds the document it points into.
class XMLTreeOutline
{
public:
    struct Entry
    {
        const XMLNode *node = nullptr;
        // 0 for a root.
        int depth = 0;
        // The position just after the node's last descendant.
        int end = 0;
    };

    XMLTreeOutline() = default;
    explicit XMLTreeOutline(std::shared_ptr<const XMLPreviewDocument> document);

    [[nodiscard]] int size() const noexcept { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] const Entry &entry(int position) const { return m_entries[position]; }
    // The position of the node with this id, if the tree holds it.
    [[nodiscard]] std::optional<int> positionOf(qint64 id) const;

    // The positions of the rows shown when the groups in `expanded` are open, in order: every
    // root, and under each open group its children, and so on.
    [[nodiscard]] std::vector<int> visiblePositions(const QSet<qint64> &expanded) const;
    // The rows shown under the group at `position` once it is open, in order.
    [[nodiscard]] std::vector<int> visibleDescendants(int position,
                                                      const QSet<qint64> &expanded) const;

private:
    void appendVisible(int from, int to, const QSet<qint64> &expanded,
                       std::vector<int> &positions) const;

    std::shared_ptr<const XMLPreviewDocument> m_document;
    std::vector<Entry> m_entries;
};

} // namespace Bifold
