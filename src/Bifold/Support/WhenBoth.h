#pragma once

#include <QCoroTask>

#include <exception>
#include <utility>

namespace Bifold {

// Awaits two tasks that already run side by side (a task starts when it is made), so that
// both have ended before the caller goes on, also when the first one fails. The first error,
// in argument order, is rethrown after both ended.
inline QCoro::Task<> whenBoth(QCoro::Task<> first, QCoro::Task<> second)
{
    std::exception_ptr error;
    try {
        co_await std::move(first);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        co_await std::move(second);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace Bifold
