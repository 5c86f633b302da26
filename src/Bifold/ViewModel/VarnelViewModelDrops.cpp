// Drag and drop: items dropped on a panel, dragged onto the Trash, or moved away by another
// program after a drag out of a panel.

#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/WhenBoth.h"
#include "Bifold/Support/Worker.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "VarnelViewModel.h"

#include <QPointer>

#include <utility>

namespace Bifold {

namespace {

// What a drop may act on: a URL that the view could not turn into a local file arrives empty,
// and a relative path would be taken against the program's working folder.
QList<FileURL> absoluteURLs(const QList<FileURL> &urls)
{
    QList<FileURL> kept;
    for (const FileURL &url : urls) {
        if (!url.isEmpty() && url.path().startsWith(u'/'))
            kept.append(url);
    }
    return kept;
}

} // namespace

QCoro::Task<> VarnelViewModel::itemsDropped(QList<FileURL> urls, FileURL destination,
                                            PanelDragKind kind)
{
    try {
        if (!canBeginFileAction())
            co_return;
        const QList<FileURL> dropped = absoluteURLs(urls);
        if (dropped.isEmpty() || destination.isEmpty())
            co_return;
        QPointer<VarnelViewModel> alive(this);
        // Comparing parent folders reads their links, so it runs off the main thread.
        const QList<FileURL> sources = co_await runOnWorker(
            [dropped, destination] { return PanelListing::dropSources(dropped, destination); });
        if (!alive || !canBeginFileAction())
            co_return;
        QList<FileURL> outermost = outermostItems(sources);
        if (outermost.isEmpty())
            co_return;
        co_await performFileAction(PendingFileAction{kind == PanelDragKind::copy
                                                         ? PendingFileAction::Kind::copy
                                                         : PendingFileAction::Kind::move,
                                                     std::move(outermost), std::move(destination)});
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

QCoro::Task<> VarnelViewModel::itemsDraggedToTrash(QList<FileURL> urls)
{
    try {
        if (!canBeginFileAction())
            co_return;
        QList<FileURL> sources = outermostItems(absoluteURLs(urls));
        if (sources.isEmpty())
            co_return;
        co_await performFileAction(
            PendingFileAction{PendingFileAction::Kind::trash, std::move(sources), std::nullopt});
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

QCoro::Task<> VarnelViewModel::itemsMovedOutside()
{
    try {
        co_await whenBoth(m_left->refreshAfterRemoval(), m_right->refreshAfterRemoval());
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

} // namespace Bifold
