/*
 * Feeds a transfer session scripted reports on a clock that the tests move by hand, and compares
 * what it sends and computes with worked-out values. Counting comes first, then copying, then
 * items; snapshots come out through a stream that the tests drain, while progress() gives the
 * current state whether or not anything was sent. That split tells a held-back change from a lost
 * one. The last two tests fill in progress values directly to check their text and fraction.
 */
#include "Bifold/Transfer/TransferSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace Bifold {
namespace {

using namespace std::chrono_literals;
using Phase = TransferProgress::Phase;

// A session on a clock that moves only when the test says so.
struct SessionFixture
{
    // Shared because the session's clock function holds its own copy of the pointer: advance()
    // changes the value both point to. A time captured by value would freeze the session at 100 s.
    std::shared_ptr<BootClock::time_point> now =
        std::make_shared<BootClock::time_point>(BootClock::time_point(100s));
    std::pair<AsyncStream<TransferProgress>, AsyncStream<TransferProgress>::Continuation> stream =
        AsyncStream<TransferProgress>::make();
    // Members are initialised in the order they are declared, so the clock and the stream have to
    // stay above the session that uses them.
    std::shared_ptr<TransferSession> session = std::make_shared<TransferSession>(
        QStringLiteral("Copy"), stream.second, [now = now] { return *now; });

    void advance(BootClock::duration step) const { *now += step; }

    // Takes out what was sent since the last call without waiting, so an empty result means
    // nothing went out in between.
    std::vector<TransferProgress> sent()
    {
        std::vector<TransferProgress> values;
        while (auto value = stream.first.tryNext())
            values.push_back(*value);
        return values;
    }
};

TEST(TransferSession, ThrottlesToOneSnapshotPerFifthOfASecondAndAlwaysSendsTheStartOfCopying)
{
    SessionFixture f;
    f.session->noteCounted(QStringLiteral("a"), 10); // the first report always goes out
    f.advance(100ms);
    f.session->noteCounted(QStringLiteral("b"), 20); // inside the window: kept, not sent
    auto sent = f.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].title, QStringLiteral("Copy"));
    EXPECT_EQ(sent[0].totalItems, 1);
    EXPECT_EQ(sent[0].currentName, QStringLiteral("a"));

    f.advance(100ms); // exactly 0.2 s after the last one
    // The totals cover the held-back report too: three items and 10 + 20 + 0 = 30 bytes. An item
    // without name or size still counts as one.
    f.session->noteCounted(QString(), 0);
    sent = f.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].totalItems, 3);
    EXPECT_EQ(sent[0].totalBytes, 30);
    EXPECT_EQ(sent[0].currentName, QString()); // counting keeps an empty name as given

    f.advance(10ms);
    f.session->beginItem(QStringLiteral("a"), 10);
    f.session->updateItem(4);
    f.session->finishItem();
    EXPECT_TRUE(f.sent().empty());

    f.advance(10ms);
    f.session->beginCopying(); // sent although the last snapshot is 20 ms old
    sent = f.sent();
    ASSERT_EQ(sent.size(), 1U);
    // The item finished just before beginCopying() leaves no trace: the completed counts read 0
    // while the counted totals stay. There is no rate yet because no copying time has passed.
    const TransferProgress expected{.phase = Phase::copying,
                                    .title = QStringLiteral("Copy"),
                                    .currentName = std::nullopt,
                                    .completedItems = 0,
                                    .totalItems = 3,
                                    .completedBytes = 0,
                                    .totalBytes = 30,
                                    .currentFileBytes = 0,
                                    .currentFileSize = 0,
                                    .bytesPerSecond = std::nullopt,
                                    .remainingSeconds = std::nullopt};
    EXPECT_EQ(sent[0], expected);

    // The window restarts at beginCopying; the last changes of a run are not flushed.
    f.advance(150ms);
    f.session->beginItem(QStringLiteral("a"), 10);
    // Cancelling at 150 ms does not force a snapshot out as the start of copying does, so only
    // progress() shows the item.
    f.session->cancel();
    EXPECT_TRUE(f.sent().empty());
    EXPECT_TRUE(f.session->isCancelled());
    EXPECT_EQ(f.session->progress().currentName, QStringLiteral("a"));
    EXPECT_EQ(f.session->progress().currentFileSize, 10);

    // Reading progress does not count as sending.
    f.advance(50ms);
    // Now 150 + 50 = 200 ms after beginCopying(), so this report goes out. Had the held-back
    // beginItem() restarted the window, it would be kept.
    f.session->updateItem(5);
    ASSERT_EQ(f.sent().size(), 1U);
}

TEST(TransferSession, ItemReportsClampTheirCountsAndFinishedItemsAddTheirSize)
{
    struct Case
    {
        const char *name;
        QString itemName;
        int64_t size;
        int64_t copied;
        std::optional<QString> currentName;
        int64_t currentFileBytes;
        int64_t currentFileSize;
    };
    // The count is limited to 0..size, but the upper limit applies only to a size above 0: a size
    // of -3 becomes 0, which means unknown, so 7 stays 7. An empty name becomes no name here,
    // unlike while counting.
    const Case cases[] = {
        {"more than the size shows the size", QStringLiteral("f"), 100, 150, QStringLiteral("f"),
         100, 100},
        {"a negative count shows 0", QStringLiteral("f"), 100, -5, QStringLiteral("f"), 0, 100},
        {"an unknown size takes the count as reported", QStringLiteral("f"), 0, 150,
         QStringLiteral("f"), 150, 0},
        {"a negative size is 0", QStringLiteral("f"), -3, 7, QStringLiteral("f"), 7, 0},
        {"an empty name shows none", QString(), 10, 4, std::nullopt, 4, 10},
    };
    for (const Case &c : cases) {
        SessionFixture f;
        f.session->beginCopying();
        f.session->beginItem(c.itemName, c.size);
        f.session->updateItem(c.copied);
        const TransferProgress progress = f.session->progress();
        EXPECT_EQ(progress.currentName, c.currentName) << c.name;
        EXPECT_EQ(progress.currentFileBytes, c.currentFileBytes) << c.name;
        EXPECT_EQ(progress.currentFileSize, c.currentFileSize) << c.name;
        EXPECT_EQ(progress.completedBytes, c.currentFileBytes) << c.name;
    }

    SessionFixture f;
    f.session->noteCounted(QStringLiteral("a"), 100);
    f.session->noteCounted(QStringLiteral("b"), 50);
    f.session->beginCopying();
    f.session->beginItem(QStringLiteral("a"), 100);
    f.session->updateItem(40); // a file may finish with fewer bytes reported than its size
    f.session->finishItem();
    f.session->beginItem(QStringLiteral("b"), 50);
    f.session->updateItem(20);
    const TransferProgress progress = f.session->progress();
    EXPECT_EQ(progress.completedItems, 1);
    // The finished item counts with its full 100 bytes, not the 40 reported, and the running one
    // adds 20. Adding the reports alone would give 60.
    EXPECT_EQ(progress.completedBytes, 120);
    EXPECT_EQ(progress.currentFileBytes, 20);
    EXPECT_EQ(progress.currentName, QStringLiteral("b"));
}

TEST(TransferSession, RateAndTimeLeftFollowTheCopyingClock)
{
    struct Case
    {
        const char *name;
        BootClock::duration elapsed;
        int64_t copied;
        int64_t total;
        std::optional<int64_t> rate;
        std::optional<int64_t> secondsLeft;
    };
    // The rate is bytes over copying time, rounded, and the time left is the remaining bytes over
    // that rounded rate, rounded up. For 3 of 10 bytes in 2 s, 1.5 becomes 2 and 7 / 2 = 3.5
    // becomes 4; dividing by 1.5 would give 5. A rate that rounds to 0, such as 1 byte in 4 s, is
    // left out.
    const Case cases[] = {
        {"before half a second", 499ms, 1000, 3000, std::nullopt, std::nullopt},
        {"nothing copied yet", 2s, 0, 3000, std::nullopt, std::nullopt},
        {"from half a second on", 500ms, 1000, 3000, 2000, 1},
        {"halves round away from zero", 2s, 3, 10, 2, 4},
        {"seconds left round up", 3s, 1000, 2001, 333, 4},
        {"a rate below one byte a second", 4s, 1, 10, std::nullopt, std::nullopt},
        {"everything copied", 1s, 10, 10, 10, std::nullopt},
        {"more than counted", 1s, 12, 10, 12, std::nullopt},
    };
    for (const Case &c : cases) {
        SessionFixture f;
        f.session->noteCounted(QStringLiteral("f"), c.total);
        f.advance(5s); // counting time does not count towards the rate
        f.session->beginCopying();
        // A size of 0 keeps updateItem() from limiting the count, which lets a case report 12
        // bytes where 10 were counted.
        f.session->beginItem(QStringLiteral("f"), 0);
        f.session->updateItem(c.copied);
        // The clock moves after the last report: the rate is worked out for the moment progress()
        // is called, not the moment of the report.
        f.advance(c.elapsed);
        const TransferProgress progress = f.session->progress();
        EXPECT_EQ(progress.bytesPerSecond, c.rate) << c.name;
        EXPECT_EQ(progress.remainingSeconds, c.secondsLeft) << c.name;
    }

    SessionFixture counting;
    counting.session->noteCounted(QStringLiteral("f"), 10);
    counting.advance(10s);
    EXPECT_EQ(counting.session->progress().bytesPerSecond, std::nullopt);
}

TEST(TransferProgress, TextLinesAndFractionForTheSheet)
{
    struct Case
    {
        Phase phase;
        int64_t completedItems, totalItems, completedBytes, totalBytes;
        std::optional<int64_t> rate, secondsLeft;
        const char *itemLine;
        std::optional<QString> byteLine;
        std::optional<QString> rateLine;
        std::optional<double> fraction;
    };
    // The byte line is missing when the total is 0. The rate line needs a rate above 0 and adds
    // the time only when seconds are left: 4937 s is 1 h, 22 min and 17 s. The fraction uses bytes
    // when their total is known, so 3 of 4 items with 10 of 10 bytes give 1.0; otherwise it uses
    // items. It stops at 1.0 and is missing while counting or with nothing to divide by.
    const Case cases[] = {
        {Phase::counting, 0, 1, 0, 1'500, std::nullopt, std::nullopt, "Counted 1 item",
         QStringLiteral("2 KB"), std::nullopt, std::nullopt},
        {Phase::counting, 0, 240, 0, 0, std::nullopt, std::nullopt, "Counted 240 items",
         std::nullopt, std::nullopt, std::nullopt},
        {Phase::copying, 0, 1, 0, 0, std::nullopt, std::nullopt, "0 of 1 item", std::nullopt,
         std::nullopt, 0.0},
        {Phase::copying, 17, 240, 1'234'567, 12'345'678'901, 2'500'000, 4'937, "17 of 240 items",
         QStringLiteral("1.2 MB of 12.35 GB"), QStringLiteral("2.5 MB/s \u00B7 1:22:17 left"),
         1'234'567.0 / 12'345'678'901.0},
        {Phase::copying, 3, 4, 10, 10, 10, std::nullopt, "3 of 4 items",
         QStringLiteral("10 bytes of 10 bytes"), QStringLiteral("10 bytes/s"), 1.0},
        {Phase::copying, 2, 4, 0, 0, std::nullopt, std::nullopt, "2 of 4 items", std::nullopt,
         std::nullopt, 0.5},
        {Phase::copying, 0, 0, 0, 0, std::nullopt, std::nullopt, "0 of 0 items", std::nullopt,
         std::nullopt, std::nullopt},
        {Phase::copying, 5, 4, 12, 10, 1, 0, "5 of 4 items", QStringLiteral("12 bytes of 10 bytes"),
         QStringLiteral("1 byte/s"), 1.0},
        {Phase::copying, 0, 1, 0, 0, 0, 5, "0 of 1 item", std::nullopt, std::nullopt, 0.0},
    };
    for (const Case &c : cases) {
        const TransferProgress progress{.phase = c.phase,
                                        .title = QStringLiteral("Copy"),
                                        .currentName = std::nullopt,
                                        .completedItems = c.completedItems,
                                        .totalItems = c.totalItems,
                                        .completedBytes = c.completedBytes,
                                        .totalBytes = c.totalBytes,
                                        .currentFileBytes = 0,
                                        .currentFileSize = 0,
                                        .bytesPerSecond = c.rate,
                                        .remainingSeconds = c.secondsLeft};
        EXPECT_EQ(progress.itemLine().toStdString(), c.itemLine);
        EXPECT_EQ(progress.byteLine(), c.byteLine) << c.itemLine;
        EXPECT_EQ(progress.rateLine(), c.rateLine) << c.itemLine;
        // The doubles are compared exactly, so an expected fraction has to be written as the same
        // division of doubles.
        EXPECT_EQ(progress.totalFraction(), c.fraction) << c.itemLine;
    }
}

TEST(TransferProgress, ClockShowsMinutesBelowAnHourAndHoursFromThenOn)
{
    struct Case
    {
        int64_t seconds;
        const char *expected;
    };
    // Minutes are not padded below an hour but take two digits after the hours. Hours do not roll
    // over into days, and a negative number shows as 0.
    const Case cases[] = {
        {-5, "0:00"},    {0, "0:00"},       {59, "0:59"},         {725, "12:05"},
        {3599, "59:59"}, {3600, "1:00:00"}, {36'061, "10:01:01"}, {360'000, "100:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TransferProgress::clock(c.seconds).toStdString(), c.expected) << c.seconds;
}

} // namespace
} // namespace Bifold
