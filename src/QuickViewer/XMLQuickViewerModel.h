#pragma once

#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "QuickViewer/XMLNode.h"
#include "QuickViewer/XMLPreviewDocument.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Bifold {

class XMLTreeRowModel;

// What the XML viewer shows of one file: the tree with its open groups and its two notes, a
// progress state, or why the file cannot be shown. Lives on the main thread; the set of open
// groups, the flags and the message notify only real changes, while roots always notifies when
// it is set.
class XMLQuickViewerModel final : public QObject
{
    Q_OBJECT

public:
    // Reads the start of a file as text.
    using Reader = std::function<QCoro::Task<FileTextContents>(FileURL url, std::stop_token stop)>;

    explicit XMLQuickViewerModel(Reader reader, QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model. Frees the tree on the
    // worker pool.
    ~XMLQuickViewerModel() override;

    [[nodiscard]] const std::vector<XMLNode> &roots() const noexcept;
    // The ids of the groups that are open.
    [[nodiscard]] const QSet<qint64> &expandedIDs() const noexcept { return m_expandedIDs; }
    void setExpandedIDs(QSet<qint64> ids);
    [[nodiscard]] bool isExpanded(qint64 id) const { return m_expandedIDs.contains(id); }
    // Opens or closes one group.
    void setExpanded(qint64 id, bool expanded);
    [[nodiscard]] bool isTruncated() const noexcept { return m_isTruncated; }
    [[nodiscard]] bool didRepairEntities() const noexcept { return m_didRepairEntities; }
    [[nodiscard]] bool isLoading() const noexcept { return m_isLoading; }
    // When set, the viewer shows this in place of the tree.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // The rows of the tree as shown: the roots and the children of the open groups.
    [[nodiscard]] XMLTreeRowModel *rows() const noexcept { return m_rows; }

    // Loads the file: starts again from the loading state, reads the text, builds the tree off
    // the main thread with every group open, and publishes it, or the message of the error that
    // stopped it ("This file is empty." for an empty file, which is not parsed). A stop of `stop`
    // publishes nothing, nor does a load that ends after the model was destroyed. Throws nothing.
    QCoro::Task<> task(FileURL url, std::stop_token caller = {});

Q_SIGNALS:
    void rootsChanged();
    void expandedIDsChanged();
    void isTruncatedChanged();
    void didRepairEntitiesChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    struct Tree;

    [[nodiscard]] static Tree prepare(std::shared_ptr<const XMLPreviewDocument> document);

    void setRoots(std::shared_ptr<const XMLPreviewDocument> document);
    void assignExpandedIDs(QSet<qint64> ids);
    void fail(QString message);
    void publish(Tree tree);

    const Reader m_reader;
    std::stop_source m_lifetime;
    ObservedChanges<XMLQuickViewerModel> m_changes;
    std::shared_ptr<const XMLPreviewDocument> m_document;
    QSet<qint64> m_expandedIDs;
    bool m_isTruncated = false;
    bool m_didRepairEntities = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    XMLTreeRowModel *m_rows = nullptr;
};

} // namespace Bifold
