#include "QuickViewer/XMLQuickViewerParsing.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/QuickViewerReadError.h"
#include "QuickViewer/XMLEntityRepair.h"
#include "QuickViewer/XMLTreeBuilder.h"

#include <QCoreApplication>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace Bifold::XMLQuickViewerParsing {

namespace {

XMLPreviewDocument makeDocument(const QString &text, bool isTruncated, bool didRepairEntities)
{
    XMLTreeBuilder builder;
    std::vector<XMLNode> roots =
        builder.roots(text, isTruncated ? XMLTreeBuilder::TextEnd::cutAtReadLimit
                                        : XMLTreeBuilder::TextEnd::complete);
    if (roots.empty())
        throw QuickViewerReadError(
            QCoreApplication::translate("XMLTreeBuilder", "This file is empty."));
    return XMLPreviewDocument{std::move(roots), isTruncated, didRepairEntities};
}

XMLPreviewDocument parse(const QString &text, bool isTruncated, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    std::optional<QuickViewerReadError> firstFailure;
    try {
        return makeDocument(text, isTruncated, false);
    } catch (const QuickViewerReadError &error) {
        firstFailure = error;
    }
    // Whatever the first failure was, the repair alone decides whether a second attempt can
    // help: a text it leaves unchanged would fail the same way.
    const QString repaired = XMLEntityRepair::repair(text);
    if (repaired == text)
        throw *firstFailure;
    throwIfCancelled(stop);
    return makeDocument(repaired, isTruncated, true);
}

} // namespace

QCoro::Task<XMLPreviewDocument> document(QString text, bool isTruncated, std::stop_token stop)
{
    // Awaiting the worker copies its result on the awaiting thread, so the tree comes back
    // behind a pointer and is moved out of it: copying (and freeing) a big tree would stall
    // the main thread.
    const std::shared_ptr<XMLPreviewDocument> parsed =
        co_await runOnWorker([text = std::move(text), isTruncated, stop = std::move(stop)] {
            return std::make_shared<XMLPreviewDocument>(parse(text, isTruncated, stop));
        });
    co_return std::move(*parsed);
}

} // namespace Bifold::XMLQuickViewerParsing
