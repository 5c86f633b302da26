#pragma once

#include <QCoroTask>

#include <chrono>
#include <stop_token>

namespace Bifold {

// Waits for duration on the calling (main) thread's event loop, or less when stop is requested
// first, from any thread. Answers true when the whole duration passed. Never resumes the
// awaiting coroutine inline: it always continues from the event loop.
[[nodiscard]] QCoro::Task<bool> pauseFor(std::chrono::milliseconds duration, std::stop_token stop);

} // namespace Bifold
