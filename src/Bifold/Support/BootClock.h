#pragma once

#include <chrono>

namespace Bifold {

// A monotonic clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), so that a
// rate or an estimate spanning a suspend stays honest.
struct BootClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true; // NOLINT(readability-identifier-naming): Clock

    [[nodiscard]] static time_point now() noexcept;
};

} // namespace Bifold
