#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/PhotoQuickViewerModel.h"

#include <QObject>
#include <QSize>

#include <semaphore>
#include <stop_token>
#include <vector>

namespace Bifold::Testing {

// An image viewer's decoder that decodes as the live one does and keeps track: the bound and
// stop token of each decode, and a signal once the viewer has had each outcome. Decodes can be
// held on a worker until released, to destroy a viewer in the middle of one.
class DecodeProbe : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] PhotoQuickViewerModel::Decoder decoder();

    [[nodiscard]] int decodes() const { return static_cast<int>(m_stops.size()); }
    [[nodiscard]] const std::vector<std::stop_token> &stops() const { return m_stops; }
    [[nodiscard]] const std::vector<QSize> &bounds() const { return m_bounds; }

    // Waits until count decodes in all have finished and their viewers have had the outcome.
    [[nodiscard]] bool waitForFinishedDecodes(int count);

    void holdDecodes() { m_isHolding = true; }
    void releaseDecode() { m_gate.release(); }

Q_SIGNALS:
    void decodeFinished();

private:
    QCoro::Task<QImage> decode(FileURL url, QSize bound, std::stop_token stop);

    std::vector<std::stop_token> m_stops;
    std::vector<QSize> m_bounds;
    int m_finished = 0;
    bool m_isHolding = false;
    std::counting_semaphore<> m_gate{0};
};

} // namespace Bifold::Testing
