#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/TextQuickViewerModel.h"

#include <QHash>
#include <QObject>

#include <semaphore>
#include <stop_token>
#include <vector>

namespace Bifold::Testing {

// A text viewer's reader that reads as the live one does and keeps track: the reads per file,
// the stop token of each, and a signal once the viewer has had each outcome. Reads can be held
// on a worker until released, to destroy a viewer in the middle of one.
class ReadProbe : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] TextQuickViewerModel::Reader reader();

    [[nodiscard]] int reads(const FileURL &url) const { return m_reads.value(url); }
    [[nodiscard]] const std::vector<std::stop_token> &stops() const { return m_stops; }

    // Waits until count reads in all have finished and their viewers have had the outcome.
    [[nodiscard]] bool waitForFinishedReads(int count);

    void holdReads() { m_isHolding = true; }
    void releaseRead() { m_gate.release(); }

Q_SIGNALS:
    void readFinished();

private:
    QCoro::Task<TextQuickViewerContents> read(FileURL url, std::stop_token stop);

    QHash<FileURL, int> m_reads;
    std::vector<std::stop_token> m_stops;
    int m_finished = 0;
    bool m_isHolding = false;
    std::counting_semaphore<> m_gate{0};
};

} // namespace Bifold::Testing
