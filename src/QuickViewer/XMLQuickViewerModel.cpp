#include "QuickViewer/XMLQuickViewerModel.h"

#include "Bifold/Listing/DiskErrors.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/ReleaseOnWorker.h"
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

const std::vector<XMLNode> noNodes;

bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DiskActionError &diskError) {
        return diskError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QCoreApplication::translate("Bifold", "An unknown error occurred.");
    }
}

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
    tree.outline = std::make_shared<const XMLTreeOutline>(document);
    tree.visiblePositions = tree.outline->visiblePositions(tree.expandedIDs);
    tree.document = std::move(document);
    return tree;
}

XMLQuickViewerModel::XMLQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_rows(new XMLTreeRowModel(this))
{}

XMLQuickViewerModel::~XMLQuickViewerModel()
{
    releaseOnWorker(std::move(m_document));
}

const std::vector<XMLNode> &XMLQuickViewerModel::roots() const noexcept
{
    return m_document ? m_document->roots : noNodes;
}

void XMLQuickViewerModel::setRoots(std::shared_ptr<const XMLPreviewDocument> document)
{
    std::swap(m_document, document);
    releaseOnWorker(std::move(document));
    Q_EMIT rootsChanged();
}

void XMLQuickViewerModel::setExpandedIDs(QSet<qint64> ids)
{
    if (m_expandedIDs == ids)
        return;
    m_expandedIDs = std::move(ids);
    Q_EMIT expandedIDsChanged();
    if (!m_document) {
        m_rows->reset(nullptr, {});
        return;
    }
    auto outline = std::make_shared<const XMLTreeOutline>(m_document);
    std::vector<int> positions = outline->visiblePositions(m_expandedIDs);
    m_rows->reset(std::move(outline), std::move(positions));
}

void XMLQuickViewerModel::setExpanded(qint64 id, bool expanded)
{
    if (expanded == m_expandedIDs.contains(id))
        return;
    if (expanded) {
        m_expandedIDs.insert(id);
        Q_EMIT expandedIDsChanged();
        m_rows->open(id, m_expandedIDs);
    } else {
        m_expandedIDs.remove(id);
        Q_EMIT expandedIDsChanged();
        m_rows->close(id);
    }
}

void XMLQuickViewerModel::setIsTruncated(bool value)
{
    if (m_isTruncated == value)
        return;
    m_isTruncated = value;
    Q_EMIT isTruncatedChanged();
}

void XMLQuickViewerModel::setDidRepairEntities(bool value)
{
    if (m_didRepairEntities == value)
        return;
    m_didRepairEntities = value;
    Q_EMIT didRepairEntitiesChanged();
}

void XMLQuickViewerModel::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void XMLQuickViewerModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void XMLQuickViewerModel::publish(Tree tree)
{
    const bool isTruncated = tree.document->isTruncated;
    const bool didRepairEntities = tree.document->didRepairEntities;
    setRoots(std::move(tree.document));
    if (m_expandedIDs != tree.expandedIDs) {
        m_expandedIDs = std::move(tree.expandedIDs);
        Q_EMIT expandedIDsChanged();
    }
    m_rows->reset(std::move(tree.outline), std::move(tree.visiblePositions));
    setIsTruncated(isTruncated);
    setDidRepairEntities(didRepairEntities);
    setIsLoading(false);
}

QCoro::Task<> XMLQuickViewerModel::task(FileURL url, std::stop_token stop)
{
    setRoots(nullptr);
    m_rows->reset(nullptr, {});
    setExpandedIDs({});
    setIsTruncated(false);
    setDidRepairEntities(false);
    setIsLoading(true);
    setErrorMessage(std::nullopt);

    const QPointer<XMLQuickViewerModel> self(this);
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
            setErrorMessage(QCoreApplication::translate("XMLTreeBuilder", "This file is empty."));
            setIsLoading(false);
            co_return;
        }
        document =
            std::make_shared<const XMLPreviewDocument>(co_await XMLQuickViewerParsing::document(
                std::move(contents.text), contents.isTruncated, stop));
        if (!stopped())
            tree = co_await runOnWorker([document] { return prepare(document); });
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever was built is freed off the main thread, also when it is not shown.
    releaseOnWorker(std::move(document));
    if (stopped() || isCancellation(failure)) {
        if (tree)
            releaseOnWorker(std::move(*tree));
        co_return;
    }
    if (failure) {
        setErrorMessage(messageOf(failure));
        setIsLoading(false);
        co_return;
    }
    publish(std::move(*tree));
}

} // namespace Bifold
