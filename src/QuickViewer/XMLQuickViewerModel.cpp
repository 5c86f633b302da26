/*
 * Loads one XML file into a tree of rows and keeps the open groups, the flags and the error
 * message in step with it. A load clears the old state, reads the text, has it parsed and its rows
 * prepared on workers, then ends in publish() or fail(), or changes nothing more when stopped.
 * Field changes go through m_changes and are announced once, after fields and rows are set, so
 * listeners meet a consistent state. Old trees are handed to a worker to be freed.
 */
#include "QuickViewer/XMLQuickViewerModel.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/ReleaseOnWorker.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/XMLQuickViewerParsing.h"
#include "QuickViewer/XMLTreeOutline.h"
#include "QuickViewer/XMLTreeRowModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

// A parsed document with what showing it needs, prepared off the main thread: the main thread
// then only swaps it in.
struct XMLQuickViewerModel::Tree
{
    std::shared_ptr<const XMLPreviewDocument> document;
    std::shared_ptr<const XMLTreeOutline> outline;
    QSet<qint64> expandedIDs;
    std::vector<int> visiblePositions;
};

namespace {

// roots() returns a reference, so the case without a document needs a vector that outlives the
// call.
const std::vector<XMLNode> noNodes;

} // namespace

// Everything a big tree costs beyond the parse: the set of open groups (all of them) and the
// flat rows.
XMLQuickViewerModel::Tree
XMLQuickViewerModel::prepare(std::shared_ptr<const XMLPreviewDocument> document)
{
    Tree tree;
    for (const XMLNode &root : document->roots) {
        for (const qint64 id : root.expandableIDs())
            tree.expandedIDs.insert(id);
    }
    // The outline is built from the same shared document, so moving that pointer into the tree has
    // to wait until after this line.
    tree.outline = std::make_shared<const XMLTreeOutline>(document);
    tree.visiblePositions = tree.outline->visiblePositions(tree.expandedIDs);
    tree.document = std::move(document);
    return tree;
}

XMLQuickViewerModel::XMLQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_changes(this,
                {&XMLQuickViewerModel::rootsChanged, &XMLQuickViewerModel::expandedIDsChanged,
                 &XMLQuickViewerModel::isTruncatedChanged,
                 &XMLQuickViewerModel::didRepairEntitiesChanged,
                 &XMLQuickViewerModel::isLoadingChanged, &XMLQuickViewerModel::errorMessageChanged})
    , m_rows(new XMLTreeRowModel(this))
{}

XMLQuickViewerModel::~XMLQuickViewerModel()
{
    // Requested before the tree is released: a suspended task() holds a token of this source and,
    // once resumed, leaves without using the model.
    m_lifetime.request_stop();
    releaseOnWorker(std::move(m_document));
}

const std::vector<XMLNode> &XMLQuickViewerModel::roots() const noexcept
{
    return m_document ? m_document->roots : noNodes;
}

void XMLQuickViewerModel::setRoots(std::shared_ptr<const XMLPreviewDocument> document)
{
    // After the swap the parameter holds the previous tree, possibly null, and the worker gets
    // that share to drop. A null argument clears the tree.
    std::swap(m_document, document);
    releaseOnWorker(std::move(document));
    m_changes.markChanged(&XMLQuickViewerModel::rootsChanged);
}

void XMLQuickViewerModel::assignExpandedIDs(QSet<qint64> ids)
{
    m_changes.assign(m_expandedIDs, std::move(ids), &XMLQuickViewerModel::expandedIDsChanged);
}

void XMLQuickViewerModel::setExpandedIDs(QSet<qint64> ids)
{
    if (m_expandedIDs == ids)
        return;
    assignExpandedIDs(std::move(ids));
    if (m_document) {
        // The new set may differ in many groups at once, so all rows are computed afresh;
        // setExpanded() adjusts just one group.
        auto outline = std::make_shared<const XMLTreeOutline>(m_document);
        std::vector<int> positions = outline->visiblePositions(m_expandedIDs);
        m_rows->reset(std::move(outline), std::move(positions));
    } else {
        m_rows->reset(nullptr, {});
    }
    m_changes.announce();
}

void XMLQuickViewerModel::setExpanded(qint64 id, bool expanded)
{
    if (expanded == m_expandedIDs.contains(id))
        return;
    if (expanded) {
        m_expandedIDs.insert(id);
        m_rows->open(id, m_expandedIDs);
    } else {
        // Only this id goes: open groups nested inside it keep theirs, so the set still records
        // them as open.
        m_expandedIDs.remove(id);
        m_rows->close(id);
    }
    m_changes.markChanged(&XMLQuickViewerModel::expandedIDsChanged);
    m_changes.announce();
}

void XMLQuickViewerModel::fail(QString message)
{
    m_changes.assign(m_errorMessage, std::optional(std::move(message)),
                     &XMLQuickViewerModel::errorMessageChanged);
    m_changes.assign(m_isLoading, false, &XMLQuickViewerModel::isLoadingChanged);
    m_changes.announce();
}

void XMLQuickViewerModel::publish(Tree tree)
{
    // Both flags are read before setRoots() takes the document out of the tree.
    const bool isTruncated = tree.document->isTruncated;
    const bool didRepairEntities = tree.document->didRepairEntities;
    setRoots(std::move(tree.document));
    assignExpandedIDs(std::move(tree.expandedIDs));
    m_rows->reset(std::move(tree.outline), std::move(tree.visiblePositions));
    m_changes.assign(m_isTruncated, isTruncated, &XMLQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_didRepairEntities, didRepairEntities,
                     &XMLQuickViewerModel::didRepairEntitiesChanged);
    m_changes.assign(m_isLoading, false, &XMLQuickViewerModel::isLoadingChanged);
    m_changes.announce();
}

QCoro::Task<> XMLQuickViewerModel::task(FileURL url, std::stop_token caller)
{
    setRoots(nullptr);
    m_rows->reset(nullptr, {});
    assignExpandedIDs({});
    m_changes.assign(m_isTruncated, false, &XMLQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_didRepairEntities, false, &XMLQuickViewerModel::didRepairEntitiesChanged);
    m_changes.assign(m_isLoading, true, &XMLQuickViewerModel::isLoadingChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &XMLQuickViewerModel::errorMessageChanged);
    m_changes.announce();

    // The coroutine frame can outlive the model. This pointer turns null when the model is
    // destroyed, so after each wait stopped() is checked before a member is touched.
    const QPointer<XMLQuickViewerModel> self(this);
    const OperationStop operation(m_lifetime.get_token(), caller);
    const std::stop_token stop = operation.token();
    const auto stopped = [&] { return !self || stop.stop_requested(); };
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    std::shared_ptr<const XMLPreviewDocument> document;
    std::optional<Tree> tree;
    std::exception_ptr failure;
    try {
        FileTextContents contents = co_await reader(std::move(url), stop);
        if (stopped())
            co_return;
        if (contents.text.isEmpty()) {
            fail(QCoreApplication::translate("XMLTreeBuilder", "This file is empty."));
            co_return;
        }
        document =
            std::make_shared<const XMLPreviewDocument>(co_await XMLQuickViewerParsing::document(
                std::move(contents.text), contents.isTruncated, stop));
        // A stop during the parse skips the preparation, and the check after the try block ends
        // the load.
        if (!stopped()) {
            // Behind a pointer: awaiting the worker copies its result.
            const std::shared_ptr<Tree> prepared = co_await runOnWorker(
                [document] { return std::make_shared<Tree>(prepare(document)); });
            tree = std::move(*prepared);
        }
    } catch (...) {
        // Kept for later so that a failed load also passes the release and the stop check below.
        failure = std::current_exception();
    }
    // Whatever was built is freed off the main thread, also when it is not shown.
    releaseOnWorker(std::move(document));
    // Checked before the failure, so an error from a stopped load shows no message.
    if (stopped() || isCancellation(failure)) {
        if (tree)
            releaseOnWorker(std::move(*tree));
        co_return;
    }
    if (failure) {
        fail(localizedDescription(failure));
        co_return;
    }
    // The tree is set here: it stays absent only after a failure or a stop, a stop request cannot
    // be withdrawn, and both cases have returned above.
    publish(std::move(*tree));
}

} // namespace Bifold
