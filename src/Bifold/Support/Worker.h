#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace Bifold {

namespace Detail {

// The value or the error of a piece of work, carried back to the awaiting thread.
template <typename Result> struct WorkOutcome
{
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
};

template <typename Function> auto runCapturing(Function &work)
{
    using Result = std::invoke_result_t<Function>;
    WorkOutcome<Result> outcome;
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
}

template <typename Result> auto unwrap(WorkOutcome<Result> outcome) -> Result
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*outcome.value);
}

} // namespace Detail

// Runs blocking work on the shared worker pool and resumes the awaiting coroutine on its own
// thread when the work is done. Any exception of the work is rethrown to the awaiter unchanged
// (QtConcurrent alone would wrap it). For short work only: the pool has few threads, and every
// listing, read and save waits for a free one.
template <typename Function>
auto runOnWorker(Function work) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    auto future =
        QtConcurrent::run(QThreadPool::globalInstance(), [work = std::move(work)]() mutable {
            return Detail::runCapturing(work);
        });
    co_return Detail::unwrap<Result>(co_await future);
}

// The threads of runOnOwnThread: apart from the shared pool and without a limit, so that a
// copy never waits for a thread. An idle thread is kept for a while and taken by the next
// piece of work, so that a copy of many small items does not start a thread for each. Never
// destroyed: the process may end while long work still runs.
namespace Detail {

inline QThreadPool &ownThreadPool()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(std::numeric_limits<int>::max());
        return threads;
    }();
    return *pool;
}

} // namespace Detail

// Runs blocking work that may take as long as the user's data is large (a copy, a move, a
// count) on a thread of its own, so that it never holds a thread of the shared pool; otherwise
// like runOnWorker.
template <typename Function>
auto runOnOwnThread(Function work) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    auto future = QtConcurrent::run(&Detail::ownThreadPool(), [work = std::move(work)]() mutable {
        return Detail::runCapturing(work);
    });
    co_return Detail::unwrap<Result>(co_await future);
}

} // namespace Bifold
