#pragma once

#include "QuickViewer/HTMLNavigationPolicy.h"

#include <chrono>
#include <optional>
#include <utility>

namespace Bifold {

// Tells a link the user activated from one a page's script activated: the browser reports
// both alike. A link navigation counts as the user's when it follows a mouse release, Return
// or Enter in the view by at most a second, and each such input vouches for one navigation
// only. Times are passed in, so that tests choose them.
class HTMLUserInput
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds window{1000};

    // The view got a mouse release, Return or Enter at the given time.
    void noteInput(Clock::time_point at) noexcept { m_lastInput = at; }

    // Whether a link navigation starting now is the user's; an input is used up by the first
    // navigation that claims it.
    [[nodiscard]] HTMLNavigationPolicy::UserActivation
    takeActivation(Clock::time_point now) noexcept
    {
        const std::optional<Clock::time_point> input = std::exchange(m_lastInput, std::nullopt);
        if (input.has_value() && now >= *input && now - *input <= window)
            return HTMLNavigationPolicy::UserActivation::userInput;
        return HTMLNavigationPolicy::UserActivation::none;
    }

private:
    std::optional<Clock::time_point> m_lastInput;
};

} // namespace Bifold
