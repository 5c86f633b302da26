#pragma once

#include "QuickViewer/XMLTreeOutline.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace Bifold {

// The rows of an XML preview tree as a flat list, one row per node shown: the roots, and under
// each open group its children. A list view with uniform row heights shows it at the cost of
// the rows on screen, however big the tree. Opening a group inserts the rows of its visible
// descendants (keeping the groups inside it that were closed, closed) and closing it removes
// them. The XML viewer's model keeps it in step with its set of open groups; main thread.
class XMLTreeRowModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class NodeKind { element, text, comment };
    Q_ENUM(NodeKind)

    enum Role {
        // int: 0 for a root.
        depthRole = Qt::UserRole + 1,
        // NodeKind.
        kindRole,
        // QString: an element's name, or the text of a text or comment node.
        nameRole,
        // QString: an element's attributes as XMLNodeLabel::attributesText writes them.
        attributesRole,
        // bool: the node has children, so its row opens and closes.
        isGroupRole,
        // bool: a group whose children are shown.
        isExpandedRole,
        // qint64: the node's id.
        idRole,
    };

    explicit XMLTreeRowModel(QObject *parent = nullptr);
    // Frees the tree on the worker pool: a big one takes long enough to free to stall the
    // window.
    ~XMLTreeRowModel() override;

    // Qt::DisplayRole is the node's whole label (XMLNodeLabel::text), as copying gives it.
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // The ids of the rows, top to bottom.
    [[nodiscard]] QList<qint64> ids() const;
    // The row that shows the node, if it is shown.
    [[nodiscard]] std::optional<int> rowOf(qint64 id) const;

    // Shows these rows (positions in the outline, in order) in place of the current ones.
    void reset(std::shared_ptr<const XMLTreeOutline> outline, std::vector<int> positions);
    // The group with this id was opened: its visible descendants under `expanded` appear under
    // it. Nothing happens when its row is not shown or already open.
    void open(qint64 id, const QSet<qint64> &expanded);
    // The group with this id was closed: the rows under it go. Nothing happens when its row is
    // not shown or already closed.
    void close(qint64 id);

private:
    [[nodiscard]] bool isOpen(int row) const;

    std::shared_ptr<const XMLTreeOutline> m_outline;
    std::vector<int> m_positions;
};

} // namespace Bifold
