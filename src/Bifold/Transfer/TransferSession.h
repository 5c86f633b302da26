#pragma once

#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/BootClock.h"
#include "Bifold/Transfer/TransferProgress.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace Bifold {

// The shared object of one copy, move or delete run, held by std::shared_ptr between the main
// window and the worker that copies. It keeps the run's counters and cancel flag under one
// lock and turns their changes into TransferProgress snapshots sent into the progress stream,
// at most one every 0.2 seconds (the start of copying is always sent). Every operation may be
// called from any thread.
//
// The session only sends into the stream; its owner finishes the stream after the run. Changes
// made inside the last throttle window of a run are not sent: the owner reads progress()
// for the final figures.
class TransferSession final
{
public:
    using Clock = std::function<BootClock::time_point()>;

    // The clock is read under the session's lock; tests inject a manual one.
    TransferSession(QString title, AsyncStream<TransferProgress>::Continuation continuation,
                    Clock clock = &BootClock::now);

    TransferSession(const TransferSession &) = delete;
    TransferSession &operator=(const TransferSession &) = delete;

    [[nodiscard]] const QString &title() const noexcept { return m_title; }

    // Counting: one more item of the given size, shown under its name (even an empty one).
    void noteCounted(const QString &name, int64_t bytes);
    // Switches to copying and restarts the clock: the counted totals stay, the done counters
    // return to zero. Always sends a snapshot.
    void beginCopying();
    // A new current item; an empty name shows none, a negative size counts as 0.
    void beginItem(const QString &name, int64_t size);
    // Bytes copied so far of the current item, capped at its size when that is known; a
    // negative count is taken as 0.
    void updateItem(int64_t copied);
    // The current item is done: its size joins the finished bytes.
    void finishItem();

    // Sets the cancel flag for good; sends nothing.
    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // A snapshot of the current state; does not count as a sent one for the throttle.
    [[nodiscard]] TransferProgress progress() const;

private:
    struct State
    {
        TransferProgress::Phase phase = TransferProgress::Phase::counting;
        std::optional<QString> currentName;
        int64_t completedItems = 0;
        int64_t totalItems = 0;
        int64_t totalBytes = 0;
        int64_t finishedBytes = 0;
        int64_t currentFileBytes = 0;
        int64_t currentFileSize = 0;
        bool cancelled = false;
        std::optional<BootClock::time_point> lastEmit;
        BootClock::time_point startedAt;

        [[nodiscard]] TransferProgress progress(const QString &title,
                                                BootClock::time_point now) const;
    };

    enum class Throttle { apply, bypass };

    // Ends a change made under the lock: sends a snapshot unless one went out less than 0.2
    // seconds ago. The snapshot is built under the lock and sent after it is released.
    void emitProgress(std::unique_lock<std::mutex> lock, Throttle throttle);

    const QString m_title;
    const AsyncStream<TransferProgress>::Continuation m_continuation;
    const Clock m_clock;
    mutable std::mutex m_mutex;
    State m_state;
};

} // namespace Bifold
