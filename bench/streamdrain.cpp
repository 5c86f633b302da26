// How long the main thread's event loop is held while the disk-usage report drains a stream
// whose items are all queued at once, as a fast scan of a folder with many small children
// leaves them. A zero-interval timer ticks on every turn of the event loop; the longest gap
// between two ticks (or between the start and the first tick, or the last tick and the end) is
// the longest time input and painting would have waited.
//
// usage: streamdrain COUNT [RUNS]   prints "longest_stall_ms=<n>", the median over RUNS runs
//                                  (1 by default) of each run's longest wait

#include "DiskSpace/DiskSpaceModel.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace Bifold;
using Clock = std::chrono::steady_clock;

// A scan that finds `count` children of shuffled sizes faster than the report takes them: a
// worker sends them all at once, events made beforehand.
DiskSpaceModel::Scan queuedScan(int count, std::thread &producer)
{
    auto events = std::make_shared<std::vector<DiskSpaceEvent>>();
    events->push_back(DiskSpaceEvent::makeChildCount(count));
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("child%1").arg(i);
        const int64_t size = int64_t(i) * 7919 % 100'003 * 4096;
        events->push_back(DiskSpaceEvent::makeItem(
            DiskSpaceItem{QStringLiteral("/bench/") + name, name, false, false, size, 0}, 0));
    }
    return [events, &producer](const FileURL &, const std::shared_ptr<DiskSpaceCancellation> &) {
        auto [stream, continuation] = AsyncStream<DiskSpaceEvent>::make();
        producer = std::thread([events, continuation = continuation] {
            for (DiskSpaceEvent &event : *events)
                continuation.send(std::move(event));
            continuation.finish();
        });
        return std::move(stream);
    };
}

QCoro::Task<> drain(DiskSpaceModel &model)
{
    co_await model.task();
    QCoreApplication::quit();
}

// One run: the longest time the event loop waited, or nothing when the report went wrong.
std::optional<Clock::duration> longestStall(int count)
{
    std::thread producer;
    DiskSpaceModel model(FileURL::fromPath(QStringLiteral("/bench/")), queuedScan(count, producer));

    // The report starts its run from the event loop, as its view does; the measurement starts
    // with the run.
    std::optional<Clock::time_point> last;
    Clock::duration longest{};
    const auto tick = [&] {
        const Clock::time_point now = Clock::now();
        if (last)
            longest = std::max(longest, now - *last);
        last = now;
    };
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, tick);
    ticker.start();

    std::optional<QCoro::Task<>> run;
    QTimer::singleShot(0, &model, [&] {
        tick();
        run.emplace(drain(model));
    });
    QCoreApplication::exec();
    tick();
    producer.join();
    if (model.isCalculating() || model.items().size() != count) {
        std::fprintf(stderr, "streamdrain: %lld of %d items\n",
                     static_cast<long long>(model.items().size()), count);
        return std::nullopt;
    }
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: streamdrain COUNT [RUNS]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    const int count = std::atoi(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
    std::vector<double> stalls;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Clock::duration> stall = longestStall(count);
        if (!stall)
            return 1;
        stalls.push_back(std::chrono::duration<double, std::milli>(*stall).count());
    }
    std::ranges::sort(stalls);
    std::printf("longest_stall_ms=%.1f\n", stalls[stalls.size() / 2]);
    return 0;
}
