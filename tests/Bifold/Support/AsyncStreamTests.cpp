/*
 * Exercises a stream that producers fill through a continuation and a coroutine empties by
 * awaiting next(). The tests follow a value from send to the consumer, then the ways a stream
 * ends: finishing, an error, a stop request, or the stream being destroyed. The consumers take the
 * stream by value, so it lives in their coroutine frame. Waiting happens on the test thread's
 * event loop, which also runs the timers that stop or observe a consumer.
 */
#include "Bifold/Support/AsyncStream.h"

#include "TestSupport/Coroutines.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace Bifold {
namespace {

using Stream = AsyncStream<std::pair<int, int>>;

// An empty result from next() marks the end, so this returns only once the stream has finished and
// its buffer has been emptied.
QCoro::Task<std::vector<std::pair<int, int>>> drain(Stream stream)
{
    std::vector<std::pair<int, int>> received;
    while (auto value = co_await stream.next())
        received.push_back(*value);
    co_return received;
}

TEST(AsyncStream, EverySendFromFourThreadsArrivesInEachSendersOrder)
{
    auto [stream, continuation] = Stream::make();
    constexpr int perSender = 2500;
    constexpr int senderCount = 4;
    std::vector<std::thread> senders;
    senders.reserve(senderCount);
    std::atomic<int> done{0};
    for (int sender = 0; sender < senderCount; ++sender) {
        // Each thread counts itself after its own sends. The increment is atomic, so exactly one
        // thread sees 4, and by then all 10,000 values have been sent and the stream can be
        // finished.
        senders.emplace_back([&, sender, continuation = continuation] {
            for (int i = 0; i < perSender; ++i)
                continuation.send({sender, i});
            if (++done == senderCount)
                continuation.finish();
        });
    }
    const auto received = Testing::await(drain(std::move(stream)));
    // Joined before the assertion below, which may leave the test early; destroying joinable
    // threads would end the process.
    for (std::thread &thread : senders)
        thread.join();

    ASSERT_EQ(received.size(), static_cast<size_t>(senderCount * perSender));
    // A missing entry starts at 0, so each sender's numbers must run 0, 1, 2 and so on. A lost,
    // repeated or swapped value fails, while different senders may interleave freely.
    std::map<int, int> next;
    for (const auto &[sender, index] : received) {
        EXPECT_EQ(index, next[sender]) << "sender " << sender;
        next[sender] = index + 1;
    }
}

TEST(AsyncStream, AConsumerReturnsToTheEventLoopEachTimeItsSliceIsUsedUp)
{
    using namespace std::chrono_literals;
    using IntStream = AsyncStream<int>;
    struct Case
    {
        const char *name;
        std::chrono::milliseconds workPerValue;
        // How many values are taken before the event loop gets its first and second turn.
        std::vector<int> takenAtTurns;
    };
    constexpr int count = 100;
    const int perSlice = int(IntStream::timeSlice / 1ms);
    // The clock does not move in the first case, so the slice never runs out and all 100 values
    // come in one turn. In the second each value costs 1 ms, so a slice of, say, 8 ms would give 8
    // and then 16.
    const Case cases[] = {
        {"values that take no time drain in one turn", 0ms, {count}},
        {"a millisecond per value", 1ms, {perSlice, 2 * perSlice}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stream reads this variable as its clock and only the consumer advances it, so the
        // machine's speed has no influence on the slices.
        IntStream::TimePoint now;
        auto [stream, continuation] = IntStream::make([&now] { return now; });
        // Everything is sent and finished beforehand, so the consumer never waits for a value and
        // goes back to the event loop only because of its slice.
        for (int i = 0; i < count; ++i)
            continuation.send(i);
        continuation.finish();

        // A zero-interval timer stands in for input and painting: it fires on every turn.
        int taken = 0;
        std::vector<int> takenAtTurns;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, &turns, [&] {
            takenAtTurns.push_back(taken);
            if (takenAtTurns.size() == c.takenAtTurns.size())
                turns.stop();
        });
        turns.start();
        auto consume = [](IntStream s, int *taken, IntStream::TimePoint *now,
                          std::chrono::milliseconds work) -> QCoro::Task<> {
            // This tests whether there is a value, not the value itself, so the 0 sent first does
            // not end the loop.
            while (co_await s.next()) {
                ++*taken;
                *now += work;
            }
        };
        Testing::await(consume(std::move(stream), &taken, &now, c.workPerValue));
        // The consumer may finish before the timer has fired as often as expected, so the event
        // loop is run until it has.
        while (turns.isActive())
            QCoreApplication::processEvents();
        EXPECT_EQ(takenAtTurns, c.takenAtTurns);
        EXPECT_EQ(taken, count);
    }
}

TEST(AsyncStream, FinishingWithAnErrorRethrowsAfterTheBufferedValues)
{
    auto [stream, continuation] = AsyncStream<int>::make();
    continuation.send(1);
    continuation.finish(std::make_exception_ptr(std::runtime_error("broken")));
    continuation.finish(); // a second finish changes nothing

    auto consume = [](AsyncStream<int> s) -> QCoro::Task<int> {
        int sum = 0;
        try {
            while (auto value = co_await s.next())
                sum += *value;
        } catch (const std::runtime_error &) {
            sum += 100;
        }
        co_return sum;
    };
    // 101 is the value 1 plus 100 for the caught error: 1 alone would mean a lost error, and 100
    // alone a lost value.
    EXPECT_EQ(Testing::await(consume(std::move(stream))), 101);
}

TEST(AsyncStream, StoppingAnIdleConsumerEndsItsWaitAndTellsTheProducer)
{
    auto [stream, continuation] = AsyncStream<int>::make();
    std::atomic<bool> producerTold{false};
    continuation.setOnTermination([&] { producerTold = true; });

    std::stop_source stop;
    // Nothing is ever sent, so only this stop request can end the wait. It fires from the event
    // loop while the consumer is suspended.
    QTimer::singleShot(10, [&] { stop.request_stop(); });
    auto consume = [](AsyncStream<int> s, std::stop_token token) -> QCoro::Task<bool> {
        const auto value = co_await s.next(token);
        co_return value.has_value();
    };
    // A stop ends the wait with an empty value, not with an exception.
    EXPECT_FALSE(Testing::await(consume(std::move(stream), stop.get_token())));
    EXPECT_TRUE(producerTold.load());
    EXPECT_FALSE(continuation.send(5));
    EXPECT_TRUE(continuation.isTerminated());
}

TEST(AsyncStream, DroppingTheStreamTerminatesTheProducerOnce)
{
    int calls = 0;
    std::optional<AsyncStream<int>::Continuation> kept;
    {
        auto [stream, continuation] = AsyncStream<int>::make();
        continuation.setOnTermination([&] { ++calls; });
        // This copy outlives the stream, which shows that holding a continuation does not keep the
        // stream open.
        kept.emplace(continuation);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(kept->send(1));
    kept->finish();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace Bifold
