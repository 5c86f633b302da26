// pipeline SOURCE TARGET: copies every item of the folder SOURCE into the empty folder TARGET
// the way the main window does: a headless window model over the live disk client, its left
// panel on SOURCE with every row marked, its right panel on TARGET, and the copy confirmed.
// Prints "<seconds> <worst lateness in ms>": the time from the confirmation to the end of the
// run (counting, copying and both reloads), and how late a 10 ms main-thread timer came at worst
// meanwhile.

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Listing/PanelLocation.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace Bifold;

PanelLocation folder(std::string path)
{
    if (!path.ends_with('/'))
        path += '/';
    return PanelLocation::directory(FileURL::fromEncodedPath(path));
}

// The rows of a panel's items, without the row of the parent folder.
qsizetype itemCount(const FilePanelViewModel &panel)
{
    return std::ranges::count_if(
        panel.rows(), [](const PanelRow &row) { return row.kind != PanelRow::Kind::parent; });
}

} // namespace

int main(int argc, char **argv)
{
    using Anchor = FilePanelViewModel::CursorAnchor;
    using Clock = std::chrono::steady_clock;
    if (argc != 3) {
        std::fprintf(stderr, "usage: pipeline SOURCE TARGET\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    // A throwaway database, as the tests and previews have, and the real disk.
    ScopedDependencies dependencies(Dependencies::test());
    dependencies->diskClient = DiskClient::live();
    bootstrapDatabase(*dependencies);

    VarnelViewModel window;
    QCoro::waitFor(window.left().reload(Anchor::top(), folder(argv[1])));
    QCoro::waitFor(window.right().reload(Anchor::top(), folder(argv[2])));
    const qsizetype sourceCount = itemCount(window.left());
    window.left().selectAllKeyPressed();
    window.beginFileAction(PendingFileAction::Kind::copy);
    if (!window.pendingFileAction() || window.pendingFileAction()->sources.size() != sourceCount) {
        std::fprintf(stderr, "pipeline: the copy of %lld items was not offered\n",
                     static_cast<long long>(sourceCount));
        return 1;
    }

    constexpr auto interval = std::chrono::milliseconds(10);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(interval);
    Clock::time_point lastTick;
    Clock::duration worstLateness{};
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        worstLateness = std::max(worstLateness, now - lastTick - interval);
        lastTick = now;
    });

    const Clock::time_point start = Clock::now();
    lastTick = start;
    ticker.start();
    QCoro::waitFor(window.confirmPendingFileAction());
    const Clock::time_point end = Clock::now();
    ticker.stop();
    worstLateness = std::max(worstLateness, end - lastTick - interval);

    if (const auto &failure = window.fileActionFailure()) {
        std::fprintf(stderr, "pipeline: %s\n%s\n", qPrintable(failure->title),
                     qPrintable(failure->message));
        return 1;
    }
    if (itemCount(window.right()) != sourceCount) {
        std::fprintf(stderr, "pipeline: the target lists %lld of %lld items\n",
                     static_cast<long long>(itemCount(window.right())),
                     static_cast<long long>(sourceCount));
        return 1;
    }
    std::printf("%.4f %.1f\n", std::chrono::duration<double>(end - start).count(),
                std::chrono::duration<double, std::milli>(worstLateness).count());
    return 0;
}
