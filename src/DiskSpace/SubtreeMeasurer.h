#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Bifold::DiskSpaceDetail {

// What measuring one folder's subtree found.
struct Measured
{
    int64_t byteCount = 0;
    int unreadCount = 0;
    // Measuring stopped early because the scan was stopped; the figures are partial.
    bool cancelled = false;
};

// Measures the allocated size of folder subtrees with a small team of threads: the calling
// thread and helpers share one stack of folders still to be read, so a wide or deep subtree is
// read in parallel while every measure() call still returns only when its whole subtree is done.
// One measurer serves one scan; its helpers are started on first use and joined on destruction.
class SubtreeMeasurer
{
public:
    using StopTest = std::function<bool()>;
    // Called each time the count of entries met passes a multiple of 256, from whichever thread
    // passed it; calls never overlap.
    using BatchCallback = std::function<void()>;

    SubtreeMeasurer(StopTest stopped, unsigned helperCount);
    ~SubtreeMeasurer();

    SubtreeMeasurer(const SubtreeMeasurer &) = delete;
    SubtreeMeasurer &operator=(const SubtreeMeasurer &) = delete;

    // The folder `name` inside the open folder parentFd, whose own entry takes ownSize bytes.
    // A folder that cannot be opened counts ownSize and one unreadable entry. Every entry below
    // is stat'ed without following links; each folder that cannot be opened or read counts
    // one unreadable entry; an entry that cannot be stat'ed adds nothing.
    [[nodiscard]] Measured measure(int parentFd, const std::string &name, int64_t ownSize,
                                   const BatchCallback &onBatch);

private:
    struct Folder;
    struct Pending
    {
        std::shared_ptr<Folder> parent;
        std::string name;
    };

    void startHelpers();
    void helperLoop();
    // Takes the last pending folder and reads it with the lock released; lock is held again on
    // return.
    void readNext(std::unique_lock<std::mutex> &lock, std::vector<char> &buffer);
    // Runs pending folders until the stack is empty and no thread is reading one.
    void drain(std::unique_lock<std::mutex> &lock, std::vector<char> &buffer);
    void open(Pending pending, std::vector<char> &buffer);
    void read(const std::shared_ptr<Folder> &folder, std::vector<char> &buffer);
    void push(std::vector<Pending> &folders);
    void count(int64_t entries, int64_t bytes);

    StopTest m_stopped;
    unsigned m_helperCount = 0;
    std::vector<std::thread> m_helpers;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Pending> m_stack;
    size_t m_running = 0;
    size_t m_idle = 0;
    bool m_shutdown = false;

    // Figures of the running measure() call; threads add to them in batches.
    std::atomic<int64_t> m_entries = 0;
    std::atomic<int64_t> m_bytes = 0;
    std::atomic<int> m_unread = 0;
    std::atomic<bool> m_cancelled = false;

    std::mutex m_batchMutex;
    const BatchCallback *m_onBatch = nullptr;
};

} // namespace Bifold::DiskSpaceDetail
