#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Bifold {

// Runs blocking work on the shared worker pool and resumes the awaiting coroutine on its own
// thread when the work is done. Any exception of the work is rethrown to the awaiter unchanged
// (QtConcurrent alone would wrap it).
template <typename Function>
auto runOnWorker(Function work) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    struct Outcome
    {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    auto future =
        QtConcurrent::run(QThreadPool::globalInstance(), [work = std::move(work)]() mutable {
            Outcome outcome;
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    outcome.value = true;
                } else {
                    outcome.value.emplace(work());
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome.value);
}

} // namespace Bifold
