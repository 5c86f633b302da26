#pragma once

#include <QString>

namespace Bifold::PlaybackTimeline {

// How the elapsed and the total time read: both in one pattern, chosen for the longer of the
// two values.
enum class TimeStyle { minuteSecond, hourMinuteSecond };

// Hours, minutes and seconds once the duration or the position reaches an hour.
[[nodiscard]] TimeStyle timeStyle(double duration, double currentTime);

// "1:05" in minutes and seconds, "1:02:05" in hours, minutes and seconds: the leading field
// unpadded, the others two digits, whole seconds, the locale's digits. A negative or non-finite
// value reads as 0.
[[nodiscard]] QString formatted(double seconds, TimeStyle style);

// The top of the position slider: the largest of 0.01, a finite positive duration and a
// finite non-negative position, so the range is never empty and holds the position.
[[nodiscard]] double upperBound(double duration, double currentTime);

} // namespace Bifold::PlaybackTimeline
