/*
 * Wraps the live decoding so that a test can count, hold and await decodes. Each run records its
 * stop token and bound, blocks on a worker if held, decodes, and then reports its end through the
 * event loop.
 */
#include "DecodeProbe.h"

#include "Bifold/Support/Worker.h"
#include "QuickViewer/PhotoQuickViewerDecoding.h"

#include <QSignalSpy>

#include <exception>
#include <utility>

namespace Bifold::Testing {

PhotoQuickViewerModel::Decoder DecodeProbe::decoder()
{
    // The returned decoder captures the probe itself, so the probe must outlive its callers.
    return [this](FileURL url, QSize bound, std::stop_token stop) {
        return decode(std::move(url), bound, std::move(stop));
    };
}

bool DecodeProbe::waitForFinishedDecodes(int count)
{
    QSignalSpy finished(this, &DecodeProbe::decodeFinished);
    // Earlier finishes count too; the ten seconds apply to each wait, not to the whole.
    while (m_finished < count) {
        if (!finished.wait(10000))
            return false;
    }
    return true;
}

QCoro::Task<QImage> DecodeProbe::decode(FileURL url, QSize bound, std::stop_token stop)
{
    m_stops.push_back(stop);
    m_bounds.push_back(bound);
    if (m_isHolding)
        co_await runOnWorker([this] { m_gate.acquire(); });
    QImage image;
    // A failure is kept until the finish is posted, so failed decodes count as well.
    std::exception_ptr error;
    try {
        image = co_await PhotoQuickViewerDecoding::image(std::move(url), bound, std::move(stop));
    } catch (...) {
        error = std::current_exception();
    }
    // Queued, so that it arrives after the viewer's model has taken the outcome.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++m_finished;
            Q_EMIT decodeFinished();
        },
        Qt::QueuedConnection);
    if (error)
        std::rethrow_exception(error);
    co_return image;
}

} // namespace Bifold::Testing
