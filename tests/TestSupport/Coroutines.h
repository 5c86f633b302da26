#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Bifold::Testing {

namespace Detail {

// QCoro::waitFor never returns when the awaited task throws, so the error is caught inside a
// coroutine of ours and rethrown once the event loop has been left.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>>
settle(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return true;
        } else {
            co_return co_await std::move(task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_return {};
}

} // namespace Detail

// Runs a task to its end in a local event loop and returns its value (or rethrows its error).
template <typename T> T await(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(Detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace Bifold::Testing
