// The disk-usage report as the user sees it: an offscreen report of 600 x 800 over the live scan
// of one folder, from its first show to the end of the run with the list painted, so that the
// report's main-thread work (sorted insertion, the table's row inserts, painting) counts along
// with the scan.
//
// usage: diskusagereport FOLDER [RUNS]   prints the median seconds over RUNS runs (5 by
//                                        default) and, on standard error, the items listed

#include "Bifold/Listing/FileURL.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "DiskSpace/Views/DiskSpaceView.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::optional<double> runOnce(const Bifold::FileURL &folder, qsizetype &items)
{
    auto report = std::make_shared<Bifold::DiskSpaceModel>(folder);
    Bifold::DiskSpaceView view(report, [] {});
    view.resize(600, 800);
    bool finished = false;
    QObject::connect(report.get(), &Bifold::DiskSpaceModel::isCalculatingChanged, &view, [&] {
        if (!report->isCalculating())
            finished = true;
    });
    const Clock::time_point start = Clock::now();
    view.show();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The list as it stands at the end, painted once.
    view.findChild<QTableView *>()->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    items = report->items().size();
    if (report->errorMessage()) {
        std::fprintf(stderr, "diskusagereport: %s\n", qPrintable(*report->errorMessage()));
        return std::nullopt;
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: diskusagereport FOLDER [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto folder = Bifold::FileURL::fromEncodedPath(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> times;
    qsizetype items = 0;
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> seconds = runOnce(folder, items);
        if (!seconds)
            return 1;
        times.push_back(*seconds);
    }
    std::ranges::sort(times);
    std::fprintf(stderr, "diskusagereport: %lld items\n", static_cast<long long>(items));
    std::printf("%.4f\n", times[times.size() / 2]);
    return 0;
}
