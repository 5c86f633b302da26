#pragma once

#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/SearchPattern.h"
#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/UniqueFd.h"

#include <QString>
#include <queue>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace Bifold::SearchDetail {

// One thing the walk found, in walk order: a hit (with its canonical path) or a folder that
// could not be read.
struct SearchFinding
{
    enum class Kind { hit, skippedFolder };

    Kind kind = Kind::hit;
    SearchHit hit;
    QString id;
};

// The walk of one search, read and tested by a team of threads and handed out on the calling
// thread in exactly the order one thread walking alone would find things: each folder's entries
// in listing order, a folder's subtree right after the folder's own entry.
//
// Folders are listed in slices of one directory read. Each slice is a task keyed by its place
// in walk order; threads always take the earliest task, and the calling thread merges the
// slices' findings back in order, running the task it waits for itself when nobody has taken
// it yet. Listing ahead stops once lookAhead entries wait to be handed out, and at most a few
// hundred folders are opened ahead of the merge, so a huge tree never sits in memory.
class SearchWalk
{
public:
    // With threadCount 1 the calling thread does all the work; otherwise threadCount threads of
    // the walk's own list and test while the calling thread merges.
    SearchWalk(const SearchRequest &request, std::stop_token stop, unsigned threadCount,
               size_t lookAhead);
    ~SearchWalk();

    SearchWalk(const SearchWalk &) = delete;
    SearchWalk &operator=(const SearchWalk &) = delete;

    // Walks to the end, calling onFinding for every finding in walk order. Throws
    // OperationCancelled when stop is requested (before the next finding, directory read or
    // chunk), or the error that ended a thread of the walk. Every thread of the walk has ended
    // when it returns or throws.
    void run(const std::function<void(SearchFinding &&)> &onFinding);

private:
    struct Folder;
    struct Segment;
    struct Record;
    struct Task
    {
        std::shared_ptr<Folder> folder;
        // The slice's place in walk order; smaller keys come first.
        std::vector<uint32_t> key;
        // The task opens its folder (the first slice of a folder below the start folder).
        bool opens = false;
    };
    struct Later
    {
        bool operator()(const Task &a, const Task &b) const { return a.key > b.key; }
    };
    struct Context;

    void workerLoop();
    [[nodiscard]] bool admits(const Task &task) const;
    // Drops one use of the folder's fd; the last one closes it. Called with the lock held.
    void release(Folder &folder, UniqueFd &closing);
    // Runs one task. A worker passes next: the task it may start after this one is taken in the
    // same locked section that publishes this one's findings.
    void runTask(Task task, Context &context, std::optional<Task> *next);
    void processSlice(const std::shared_ptr<Folder> &folder, uint32_t slice, Context &context,
                      size_t byteCount, Segment &segment, std::vector<Task> &children);
    // Whether a worker may take the earliest task now. Called with the lock held.
    [[nodiscard]] bool canTake() const;
    void merge(const std::shared_ptr<Folder> &root,
               const std::function<void(SearchFinding &&)> &onFinding);
    void stopAll();
    void stopWorkers();
    void fail(std::exception_ptr error);

    SearchRequest m_request;
    SearchPattern m_pattern;
    std::stop_source m_stopSource;
    unsigned m_threadCount = 1;
    size_t m_lookAhead = 0;

    std::mutex m_mutex;
    // Workers wait for a task they may take; the merge waits for its next slice.
    std::condition_variable m_work;
    std::condition_variable m_progress;
    std::priority_queue<Task, std::vector<Task>, Later> m_tasks;
    // Entries listed and not yet handed out; changed with the lock held, read without it where
    // an estimate will do.
    std::atomic<size_t> m_pendingEntries = 0;
    // Folders whose fd is open.
    size_t m_openFolders = 0;
    // Workers waiting for a task, and those among them that wait because the earliest task would
    // list too far ahead.
    size_t m_waitingWorkers = 0;
    size_t m_blockedWorkers = 0;
    // The folder whose next slice the merge waits for, if it waits.
    const Folder *m_awaited = nullptr;
    bool m_finished = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_workers;
    // Last, so that it is registered only once everything it touches exists and is removed
    // first.
    std::stop_callback<std::function<void()>> m_forwardStop;
};

} // namespace Bifold::SearchDetail
