// Times the keys a user presses most on a big listing, through the panel model as the view
// drives it: Space (mark the cursor row and move down), Down (the table moves its cursor one
// row and writes the cursor id back) and the selection status text the panel reads after each
// mark. The status text is timed on a panel with every row marked, its dearest case.
//
// usage: panelkeys FOLDER   prints "space_ms=<n> down_ms=<n> status_ms=<n>", each the median
//                           of many presses, in milliseconds

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace Bifold;

constexpr int presses = 201;

template <typename Work> double millisecondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The median of `presses` runs of measure, which times one press.
template <typename Measure> double median(Measure measure)
{
    std::vector<double> times;
    times.reserve(presses);
    for (int i = 0; i < presses; ++i)
        times.push_back(measure());
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: panelkeys FOLDER\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    FilePanelViewModel panel(DiskClient::live());
    QCoro::waitFor(
        panel.open(FileURL::fromEncodedPath(argv[1]), FilePanelViewModel::CursorAnchor::top()));
    const qsizetype rowCount = panel.rows().size();
    if (rowCount < 2 * presses + 2) {
        std::fprintf(stderr, "panelkeys: %s has too few entries\n", argv[1]);
        return 1;
    }

    // Start in the middle, where a search from either end would be slowest.
    panel.setCursorID(panel.rows().at(rowCount / 2).id);
    const double space = median([&] { return millisecondsOf([&] { panel.spaceKeyPressed(); }); });
    const double down = median([&] {
        return millisecondsOf([&] {
            const qsizetype index = panel.rowIndex(*panel.cursorID()).value_or(0);
            panel.setCursorID(panel.rows().at(std::min(index + 1, rowCount - 1)).id);
        });
    });
    // The status line is read once after each change of the marks: here after Space unmarks
    // a row of a panel with every row marked.
    panel.selectAllKeyPressed();
    qsizetype length = 0;
    const double status = median([&] {
        panel.spaceKeyPressed();
        return millisecondsOf(
            [&] { length += panel.selectionStatusText().value_or(QString()).size(); });
    });
    if (length == 0)
        return 1;

    std::printf("space_ms=%.3f down_ms=%.3f status_ms=%.3f\n", space, down, status);
    return 0;
}
