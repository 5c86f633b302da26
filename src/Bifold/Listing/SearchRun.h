#pragma once

#include "Bifold/Listing/SearchEvent.h"
#include "Bifold/Listing/SearchRequest.h"

#include <QList>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <stop_token>

namespace Bifold {

// One search: walks the request's folder (or only its own entries), tests names and contents,
// and hands events to a sink on the calling thread: batches of at most 50 hits, each item once
// by canonical path, and one skippedFolder at once for every folder that cannot be read.
//
// The walk never follows symbolic links, does not enter hidden folders unless asked to show
// hidden items, and does not enter a folder that is already open above it (bind mounts can
// loop). Names are tested on the directory entry's bytes; an entry is looked at with stat only
// when it is a hit or its type is not in the directory entry.
//
// Folders are listed and files tested by threadCount threads of the run's own, yet the events
// are exactly those of one thread walking alone, in the same order: each folder's entries in
// listing order, a folder's subtree right after the folder itself. At most about lookAhead
// listed entries wait to be handed out.
//
// PanelListing::search runs it on its own thread and feeds its stream; tests drive it directly.
class SearchRun
{
public:
    using Sink = std::function<void(SearchEvent)>;

    // As many threads as the machine has cores, up to 16.
    [[nodiscard]] static unsigned defaultThreadCount();
    static constexpr size_t defaultLookAhead = 4096;

    SearchRun(SearchRequest request, Sink sink, std::stop_token stop,
              unsigned threadCount = defaultThreadCount(), size_t lookAhead = defaultLookAhead);

    // Walks to the end and hands over the pending batch. Throws OperationCancelled (after
    // handing over the pending batch) when stop is requested before an entry, a directory read
    // or a chunk. The run's threads have ended when it returns or throws.
    void run();

    // Fills the fields of a hit that come from the item's status; an unknown status (nullptr)
    // leaves a plain item without size or date.
    static void describe(SearchHit &hit, const struct stat *status);

private:
    void accept(SearchHit hit, QString id);
    void flush();

    SearchRequest m_request;
    Sink m_sink;
    std::stop_token m_stop;
    unsigned m_threadCount;
    size_t m_lookAhead;

    QList<SearchHit> m_pending;
    QSet<QString> m_delivered;
};

} // namespace Bifold
