#include "SearchEngine.h"

#include "Bifold/Listing/SearchRun.h"
#include "Bifold/Support/DiskErrors.h"

#include <sys/stat.h>

#include <exception>
#include <optional>
#include <thread>
#include <utility>

namespace Bifold::PanelListing {

namespace {

// A hit for an item known only by its URL, or nothing when the URL names no item.
std::optional<SearchHit> makeSearchHit(const FileURL &url, const struct stat *status)
{
    const QString name = url.lastPathComponent();
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    SearchHit hit;
    hit.url = url;
    hit.name = name;
    hit.parentPath = url.deletingLastPathComponent().path();
    if (hit.parentPath.size() > 1 && hit.parentPath.endsWith(u'/'))
        hit.parentPath.chop(1);
    SearchRun::describe(hit, status);
    return hit;
}

} // namespace

AsyncStream<SearchEvent> search(const SearchRequest &request)
{
    auto [stream, continuation] = AsyncStream<SearchEvent>::make();
    std::stop_source stopSource;
    continuation.setOnTermination([stopSource]() mutable { stopSource.request_stop(); });
    // A walk can take as long as the tree is large, so it gets a thread of its own instead of
    // holding one of the few threads of the shared pool that every other disk operation needs.
    // The thread ends soon after the stream terminates: the walk checks before every entry and
    // every chunk it reads.
    try {
        std::thread([request, continuation = continuation, stop = stopSource.get_token()] {
            std::exception_ptr error;
            try {
                SearchRun run(
                    request, [&](SearchEvent event) { continuation.send(std::move(event)); }, stop);
                run.run();
            } catch (const OperationCancelled &) {
                // A cancelled search ends normally.
            } catch (...) {
                error = std::current_exception();
            }
            continuation.finish(error);
        }).detach();
    } catch (...) {
        continuation.finish(std::current_exception());
    }
    return std::move(stream);
}

QList<SearchHit> refreshSearchHits(const QList<SearchHit> &hits, const std::stop_token &stop)
{
    QList<SearchHit> kept;
    kept.reserve(hits.size());
    for (const SearchHit &hit : hits) {
        if (stop.stop_requested())
            break;
        const QByteArray path = hit.url.encodedPath();
        // The existence test follows symbolic links, so a dangling link drops out; the fresh
        // values describe the item itself.
        struct stat status{};
        if (::stat(path.constData(), &status) != 0)
            continue;
        const bool known = ::lstat(path.constData(), &status) == 0;
        std::optional<SearchHit> rebuilt = makeSearchHit(hit.url, known ? &status : nullptr);
        kept.push_back(rebuilt ? *rebuilt : hit);
    }
    return kept;
}

} // namespace Bifold::PanelListing
