// The file panel as the user sees it: an offscreen FilePanelView of 600 x 800 over the live disk
// client.
//
//   ui FOLDER [REPETITIONS]   opens FOLDER (coming from its parent each time) REPETITIONS times
//                             (7 by default) and prints two lines:
//                             "open=<median seconds>" from open() until the table's viewport
//                             has painted the new rows, and "stall_ms=<n>": the longest gap
//                             between ticks of a 0 ms timer during one such load and a scroll
//                             through every row, one page per event-loop turn, each painted.

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/Views/Panel/FilePanelView.h"
#include "Bifold/Views/Panel/PanelListingID.h"
#include "Bifold/Views/Panel/PanelTableView.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace Bifold;
using Clock = std::chrono::steady_clock;

// Ends a local event loop at the first paint of the viewport once `ready` holds.
class PaintWatcher final : public QObject
{
public:
    PaintWatcher(QWidget *viewport, std::function<bool()> ready)
        : m_ready(std::move(ready))
    {
        viewport->installEventFilter(this);
    }

    QEventLoop loop;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_ready()) {
            // After the paint itself.
            QTimer::singleShot(0, &loop, [this] { loop.quit(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_ready;
};

// The longest gap between the ticks of a 0 ms timer while it runs.
class StallMeter final : public QObject
{
public:
    StallMeter()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            if (m_last)
                m_longest = std::max(m_longest, now - *m_last);
            m_last = now;
        });
        m_timer.start(0);
    }
    [[nodiscard]] double longestMilliseconds() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

private:
    QTimer m_timer;
    std::optional<Clock::time_point> m_last;
    Clock::duration m_longest{};
};

double openAndPaint(FilePanelViewModel &panel, PanelTableView &table, const FileURL &folder)
{
    const QString target = panelListingID(PanelLocation::directory(folder));
    PaintWatcher watcher(table.viewport(), [&] {
        return panelListingID(panel.location()) == target && panel.rows().size() > 1;
    });
    const Clock::time_point start = Clock::now();
    QCoro::Task<> opening = panel.open(folder, FilePanelViewModel::CursorAnchor::top());
    watcher.loop.exec();
    const Clock::time_point end = Clock::now();
    QCoro::waitFor(std::move(opening));
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: ui FOLDER [REPETITIONS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repetitions = argc == 3 ? std::max(1, std::atoi(argv[2])) : 7;
    const FileURL folder = FileURL::fromEncodedPath(argv[1]);
    const FileURL parent = folder.deletingLastPathComponent();

    FilePanelViewModel panel(DiskClient::live());
    QCoro::waitFor(panel.open(parent, FilePanelViewModel::CursorAnchor::top()));
    FilePanelView view(&panel, PanelSide::left, {}, {});
    view.resize(600, 800);
    view.show();
    PanelTableView &table = *view.tableView();
    QCoreApplication::processEvents();

    std::vector<double> seconds;
    for (int run = 0; run < repetitions; ++run) {
        QCoro::waitFor(panel.open(parent, FilePanelViewModel::CursorAnchor::top()));
        QCoreApplication::processEvents();
        seconds.push_back(openAndPaint(panel, table, folder));
    }
    std::ranges::sort(seconds);
    const size_t middle = seconds.size() / 2;
    const double median =
        seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    if (panel.rows().size() < 2) {
        std::fprintf(stderr, "ui: %s lists nothing\n", argv[1]);
        return 1;
    }

    // One more load and a scroll through every row, timed by a 0 ms timer.
    QCoro::waitFor(panel.open(parent, FilePanelViewModel::CursorAnchor::top()));
    QCoreApplication::processEvents();
    StallMeter meter;
    openAndPaint(panel, table, folder);
    const double loadStall = meter.longestMilliseconds();
    QScrollBar *bar = table.verticalScrollBar();
    bar->setValue(0);
    QEventLoop scrolling;
    QTimer pager;
    QObject::connect(&pager, &QTimer::timeout, &scrolling, [&] {
        if (bar->value() >= bar->maximum()) {
            scrolling.quit();
            return;
        }
        bar->setValue(bar->value() + bar->pageStep());
        table.viewport()->repaint();
    });
    pager.start(0);
    scrolling.exec();

    std::printf("open=%.4f\nstall_ms=%.0f\n", median, meter.longestMilliseconds());
    std::fprintf(stderr, "ui: longest stall %.0f ms while loading\n", loadStall);
    return 0;
}
