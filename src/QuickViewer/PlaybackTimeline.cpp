/*
 * Turns playback times in seconds into display text and a slider range, tolerating durations that
 * are not yet known or not finite.
 */
#include "PlaybackTimeline.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Bifold::PlaybackTimeline {

namespace {

constexpr double hour = 3600;

} // namespace

TimeStyle timeStyle(double duration, double currentTime)
{
    // A NaN compares false, so an unknown duration leaves the choice to the position.
    return duration >= hour || currentTime >= hour ? TimeStyle::hourMinuteSecond
                                                   : TimeStyle::minuteSecond;
}

QString formatted(double seconds, TimeStyle style)
{
    // Rounds to the nearest second, so 64.6 reads as 1:05.
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::nearbyint(seconds) : 0;
    // Beyond any real length; keeps the conversion defined.
    const auto total = static_cast<long long>(std::min(whole, 1e15));
    QLocale locale;
    // Without this, 1000 minutes or more could show a group separator in the leading field.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto twoDigits = [&](long long value) {
        return locale.toString(value).rightJustified(2, locale.zeroDigit().front());
    };
    const long long secondsField = total % 60;
    if (style == TimeStyle::minuteSecond)
        return locale.toString(total / 60) + u':' + twoDigits(secondsField);
    // For 3725 seconds: 3725 / 3600 is 1, 62 % 60 is 2 and the rest is 5, giving 1:02:05.
    return locale.toString(total / 3600) + u':' + twoDigits(total / 60 % 60) + u':' +
           twoDigits(secondsField);
}

double upperBound(double duration, double currentTime)
{
    double bound = 0.01;
    if (std::isfinite(duration) && duration > 0)
        bound = std::max(bound, duration);
    // A position past the reported duration widens the range: duration 10 and position 12 give 12.
    if (std::isfinite(currentTime) && currentTime >= 0)
        bound = std::max(bound, currentTime);
    return bound;
}

} // namespace Bifold::PlaybackTimeline
