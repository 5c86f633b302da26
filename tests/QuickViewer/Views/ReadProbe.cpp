/*
 * Wraps the live text reading in a coroutine that records each read before it starts and counts it
 * once it ends. A held read first waits on a worker for the semaphore, so the calling thread stays
 * free. Waiting spins the event loop, which the queued count needs in order to arrive.
 */
#include "ReadProbe.h"

#include "Bifold/Support/Worker.h"

#include <QSignalSpy>

#include <exception>
#include <optional>
#include <utility>

namespace Bifold::Testing {

TextQuickViewerModel::Reader ReadProbe::reader()
{
    return
        [this](FileURL url, std::stop_token stop) { return read(std::move(url), std::move(stop)); };
}

bool ReadProbe::waitForFinishedReads(int count)
{
    QSignalSpy finished(this, &ReadProbe::readFinished);
    while (m_finished < count) {
        if (!finished.wait(10000))
            return false;
    }
    return true;
}

QCoro::Task<TextQuickViewerContents> ReadProbe::read(FileURL url, std::stop_token stop)
{
    ++m_reads[url];
    m_stops.push_back(stop);
    if (m_isHolding)
        co_await runOnWorker([this] { m_gate.acquire(); });
    std::optional<TextQuickViewerContents> contents;
    std::exception_ptr error;
    try {
        contents = co_await TextQuickViewerReading::contents(std::move(url), std::move(stop));
    } catch (...) {
        // Kept until the count is queued, so that failed and cancelled reads count as finished
        // too.
        error = std::current_exception();
    }
    // Queued, so that it arrives after the viewer's model has taken the outcome.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++m_finished;
            Q_EMIT readFinished();
        },
        Qt::QueuedConnection);
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*contents);
}

} // namespace Bifold::Testing
