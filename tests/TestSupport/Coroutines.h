#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Bifold::Testing {

namespace Detail {

// QCoro's waitFor never returns when the awaited task throws (its helper coroutine skips the
// quit of the event loop), so the error is caught inside a coroutine of our own and rethrown
// after the loop has ended.
template <typename T>
QCoro::Task<std::optional<T>> capturing(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capturingVoid(QCoro::Task<void> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}

} // namespace Detail

// Runs a task to its end in a local event loop and returns its value (or rethrows its error).
template <typename T> T await(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(Detail::capturingVoid(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result = QCoro::waitFor(Detail::capturing(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace Bifold::Testing
