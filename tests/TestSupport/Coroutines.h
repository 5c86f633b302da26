#pragma once

#include <QCoroTask>

#include <utility>

namespace Bifold::Testing {

// Runs a task to its end in a local event loop and returns its value (or rethrows its error).
template <typename T> T await(QCoro::Task<T> &&task)
{
    if constexpr (std::is_void_v<T>)
        QCoro::waitFor(std::move(task));
    else
        return QCoro::waitFor(std::move(task));
}

} // namespace Bifold::Testing
