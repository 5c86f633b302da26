/*
 * Turns the findings of a directory walk into events for the sink, dropping repeated items and
 * grouping hits into batches. The walk calls back for each finding; accept collects hits and flush
 * sends them, when a batch is full and once more at the end or on an exception. The pending batch
 * and the delivered ids are kept without a lock.
 */
#include "SearchRun.h"

#include "Bifold/Listing/SearchWalk.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace Bifold {

namespace {

constexpr qsizetype batchSize = 50;
// Beyond this many threads a walk gains little on one disk and only crowds the machine.
constexpr unsigned maximumThreads = 16;

} // namespace

unsigned SearchRun::defaultThreadCount()
{
    // The standard lets hardware_concurrency return 0 when the count is unknown, so the lower
    // bound keeps one thread; 32 becomes 16.
    return std::clamp(std::thread::hardware_concurrency(), 1U, maximumThreads);
}

void SearchRun::describe(SearchHit &hit, const struct stat *status)
{
    if (status == nullptr)
        return;
    hit.isSymlink = S_ISLNK(status->st_mode);
    hit.isDirectory = S_ISDIR(status->st_mode);
    if (!hit.isDirectory && !hit.isSymlink)
        hit.size = static_cast<int64_t>(status->st_size);
    hit.modified = Timestamp(std::chrono::seconds(status->st_mtim.tv_sec) +
                             std::chrono::nanoseconds(status->st_mtim.tv_nsec));
}

SearchRun::SearchRun(SearchRequest request, Sink sink, std::stop_token stop, unsigned threadCount,
                     size_t lookAhead)
    : m_request(std::move(request))
    , m_sink(std::move(sink))
    , m_stop(std::move(stop))
    , m_threadCount(threadCount)
    , m_lookAhead(lookAhead)
{
    m_pending.reserve(batchSize);
}

void SearchRun::run()
{
    try {
        SearchDetail::SearchWalk walk(m_request, m_stop, m_threadCount, m_lookAhead);
        walk.run([this](SearchDetail::SearchFinding &&finding) {
            // A skipped folder goes out at once, so it can overtake hits still waiting in the
            // batch.
            if (finding.kind == SearchDetail::SearchFinding::Kind::skippedFolder)
                m_sink(SearchEvent::makeSkippedFolder());
            else
                accept(std::move(finding.hit), std::move(finding.id));
        });
    } catch (...) {
        // Hits found before a cancellation are still offered.
        flush();
        throw;
    }
    flush();
}

void SearchRun::accept(SearchHit hit, QString id)
{
    // Ids stay in the set for the whole run, so a repeat is caught even after its batch has gone.
    if (m_delivered.contains(id))
        return;
    m_delivered.insert(std::move(id));
    m_pending.push_back(std::move(hit));
    if (m_pending.size() >= batchSize)
        flush();
}

void SearchRun::flush()
{
    if (m_pending.isEmpty())
        return;
    QList<SearchHit> batch;
    batch.reserve(batchSize);
    // Emptying the pending list before the sink runs means that a throwing sink does not get the
    // same batch again from the flush in run.
    batch.swap(m_pending);
    m_sink(SearchEvent::makeHits(std::move(batch)));
}

} // namespace Bifold
