/*
 * Turns a file URL into display blocks in two steps: it awaits the text reader, then parses on a
 * worker. The truncation flag passes through unchanged, and cancellation is checked before and
 * after the read.
 */
#include "MarkdownQuickViewerReading.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/MarkdownDocument.h"
#include "QuickViewer/TextQuickViewerReading.h"

#include <utility>

namespace Bifold::MarkdownQuickViewerReading {

QCoro::Task<MarkdownQuickViewerContents> contents(FileURL url, std::stop_token stop)
{
    throwIfCancelled(stop);
    TextQuickViewerContents text = co_await TextQuickViewerReading::contents(url, stop);
    // A stop during the read ends here, before parsing is queued.
    throwIfCancelled(stop);
    const bool isTruncated = text.isTruncated;
    QList<MarkdownBlock> blocks = co_await runOnWorker(
        [markdown = std::move(text.text), base = url.deletingLastPathComponent(), stop] {
            return MarkdownDocument::blocks(markdown, base, stop);
        });
    co_return MarkdownQuickViewerContents{std::move(blocks), isTruncated};
}

} // namespace Bifold::MarkdownQuickViewerReading
