/*
 * Collects the counts that a run reports and publishes them as snapshots, while another thread may
 * read or cancel it. Items are first announced through noteCounted, then beginCopying switches the
 * phase, and each item goes through beginItem, updateItem and finishItem. These changes are made
 * under one mutex and handed, still locked, to emitProgress, which decides whether to send.
 * Cancelling only sets a flag, which the copying code has to ask for with isCancelled.
 */
#include "TransferSession.h"

#include <chrono>
#include <cmath>

namespace Bifold {

namespace {

constexpr std::chrono::milliseconds throttleInterval{200};
// A rate measured over less time than this jumps about too much to be shown.
constexpr double minimumRateSeconds = 0.5;

} // namespace

TransferSession::TransferSession(QString title,
                                 AsyncStream<TransferProgress>::Continuation continuation,
                                 Clock clock)
    : m_title(std::move(title))
    , m_continuation(std::move(continuation))
    , m_clock(std::move(clock))
{
    m_state.startedAt = m_clock();
}

void TransferSession::noteCounted(const QString &name, int64_t bytes)
{
    std::unique_lock lock(m_mutex);
    m_state.totalItems += 1;
    m_state.totalBytes += bytes;
    m_state.currentName = name;
    emitProgress(std::move(lock), Throttle::apply);
}

void TransferSession::beginCopying()
{
    std::unique_lock lock(m_mutex);
    m_state.phase = TransferProgress::Phase::copying;
    // The time spent counting must not enter the average rate, so the rate's start moves to now.
    m_state.startedAt = m_clock();
    m_state.completedItems = 0;
    m_state.finishedBytes = 0;
    m_state.currentName.reset();
    m_state.currentFileBytes = 0;
    m_state.currentFileSize = 0;
    emitProgress(std::move(lock), Throttle::bypass);
}

void TransferSession::beginItem(const QString &name, int64_t size)
{
    std::unique_lock lock(m_mutex);
    m_state.currentName = name.isEmpty() ? std::nullopt : std::optional(name);
    m_state.currentFileBytes = 0;
    m_state.currentFileSize = std::max<int64_t>(size, 0);
    emitProgress(std::move(lock), Throttle::apply);
}

void TransferSession::updateItem(int64_t copied)
{
    std::unique_lock lock(m_mutex);
    copied = std::max<int64_t>(copied, 0);
    const int64_t size = m_state.currentFileSize;
    // With a size of 100, a count of 130 is held at 100; with an unknown size of 0, 130 stays.
    m_state.currentFileBytes = size > 0 && size < copied ? size : copied;
    emitProgress(std::move(lock), Throttle::apply);
}

void TransferSession::finishItem()
{
    std::unique_lock lock(m_mutex);
    // The announced size is added, not the bytes last reported, so an item whose last update came
    // early still counts in full. Both current fields are then cleared, or progress() would count
    // the item's bytes twice.
    m_state.finishedBytes += std::max<int64_t>(m_state.currentFileSize, 0);
    m_state.completedItems += 1;
    m_state.currentFileBytes = 0;
    m_state.currentFileSize = 0;
    emitProgress(std::move(lock), Throttle::apply);
}

void TransferSession::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_state.cancelled = true;
}

bool TransferSession::isCancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_state.cancelled;
}

TransferProgress TransferSession::progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_state.progress(m_title, m_clock());
}

void TransferSession::emitProgress(std::unique_lock<std::mutex> lock, Throttle throttle)
{
    const BootClock::time_point now = m_clock();
    // Before the first send lastEmit is empty, so that change goes out at once. A bypassing send
    // also sets lastEmit and so holds back throttled changes for the next 200 ms.
    if (throttle == Throttle::apply && m_state.lastEmit && now - *m_state.lastEmit < throttleInterval)
        return;
    m_state.lastEmit = now;
    TransferProgress snapshot = m_state.progress(m_title, now);
    lock.unlock();
    // A stream whose consumer has gone drops the snapshot; the run goes on regardless.
    m_continuation.send(std::move(snapshot));
}

TransferProgress TransferSession::State::progress(const QString &title,
                                                  BootClock::time_point now) const
{
    TransferProgress snapshot{
        .phase = phase,
        .title = title,
        .currentName = currentName,
        .completedItems = completedItems,
        .totalItems = totalItems,
        .completedBytes = finishedBytes + currentFileBytes,
        .totalBytes = totalBytes,
        .currentFileBytes = currentFileBytes,
        .currentFileSize = currentFileSize,
        .bytesPerSecond = std::nullopt,
        .remainingSeconds = std::nullopt,
    };
    if (phase != TransferProgress::Phase::copying || snapshot.completedBytes <= 0)
        return snapshot;
    const double elapsed = std::chrono::duration<double>(now - startedAt).count();
    if (elapsed < minimumRateSeconds)
        return snapshot;
    // llround rounds halves away from zero.
    const int64_t rate = std::llround(static_cast<double>(snapshot.completedBytes) / elapsed);
    // 3 bytes in 10 seconds round to 0; leaving here also keeps the division below from dividing
    // by zero.
    if (rate < 1)
        return snapshot;
    snapshot.bytesPerSecond = rate;
    if (totalBytes > snapshot.completedBytes) {
        const int64_t left = totalBytes - snapshot.completedBytes;
        // Rounds up: 1000 bytes left at 300 a second give 3 with a rest of 100, so 4. The estimate
        // is therefore at least 1 while bytes are left.
        snapshot.remainingSeconds = left / rate + (left % rate != 0 ? 1 : 0);
    }
    return snapshot;
}

} // namespace Bifold
