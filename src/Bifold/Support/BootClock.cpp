/*
 * Reads the kernel's boot-time clock and converts its seconds and nanoseconds into one nanosecond
 * time point.
 */
#include "BootClock.h"

#include <time.h> // NOLINT(modernize-deprecated-headers): for Linux's CLOCK_BOOTTIME

namespace Bifold {

BootClock::time_point BootClock::now() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

} // namespace Bifold
