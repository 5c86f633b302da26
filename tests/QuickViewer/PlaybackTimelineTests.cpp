/*
 * Checks the time labels and the slider range of a playback timeline, including lengths that are
 * zero, negative, infinite or not a number.
 */
#include "QuickViewer/PlaybackTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace Bifold {
namespace {

using PlaybackTimeline::TimeStyle;

TEST(PlaybackTimeline, BothLabelsShareOnePattern)
{
    struct Case
    {
        double duration;
        double currentTime;
        const char *elapsed;
        const char *total;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // 3725 seconds are 1:02:05, so the position 65 also gets an hour field and reads 0:01:05. An
    // infinite length selects the hour pattern too, although its own value is shown as zero.
    const Case cases[] = {
        {120, 65, "1:05", "2:00"},
        {3725, 65, "0:01:05", "1:02:05"},
        {3599, 0, "0:00", "59:59"},
        {0, 3600, "1:00:00", "0:00:00"}, // the position alone reaches an hour
        {0, 0, "0:00", "0:00"},
        {-4, std::numeric_limits<double>::quiet_NaN(), "0:00", "0:00"},
        {infinity, 1, "0:00:01", "0:00:00"}, // an infinite length reads as 0
    };
    for (const Case &c : cases) {
        // The style comes from both values together and is then used for both labels.
        const TimeStyle style = PlaybackTimeline::timeStyle(c.duration, c.currentTime);
        EXPECT_EQ(PlaybackTimeline::formatted(c.currentTime, style), QString::fromLatin1(c.elapsed))
            << c.duration << " " << c.currentTime;
        EXPECT_EQ(PlaybackTimeline::formatted(c.duration, style), QString::fromLatin1(c.total))
            << c.duration << " " << c.currentTime;
    }
}

TEST(PlaybackTimeline, UpperBoundHoldsThePosition)
{
    // The bound is the larger of length and position, but at least 0.01, so the range is never
    // empty. An infinite length counts as 0 here, and with position -5 the result is 0.01.
    EXPECT_EQ(PlaybackTimeline::upperBound(0, 0), 0.01);
    EXPECT_EQ(PlaybackTimeline::upperBound(0, 42), 42);
    EXPECT_EQ(PlaybackTimeline::upperBound(100, 42), 100);
    EXPECT_EQ(PlaybackTimeline::upperBound(100, 130), 130);
    EXPECT_EQ(PlaybackTimeline::upperBound(std::numeric_limits<double>::infinity(), -5), 0.01);
}

} // namespace
} // namespace Bifold
