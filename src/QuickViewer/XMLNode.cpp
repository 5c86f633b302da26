#include "QuickViewer/XMLNode.h"

namespace Bifold {

namespace {

void appendExpandableIDs(const XMLNode &node, QList<qint64> &ids)
{
    if (!node.children)
        return;
    ids.append(node.id);
    // The builder bounds the nesting depth, so the recursion is bounded too.
    for (const XMLNode &child : *node.children)
        appendExpandableIDs(child, ids);
}

} // namespace

QList<qint64> XMLNode::expandableIDs() const
{
    QList<qint64> ids;
    appendExpandableIDs(*this, ids);
    return ids;
}

} // namespace Bifold
