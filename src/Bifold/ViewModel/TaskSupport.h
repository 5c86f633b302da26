#pragma once

#include <QString>

#include <exception>
#include <stop_token>
#include <utility>

namespace Bifold {

// The stop token of one asynchronous operation of a model: triggered when the model goes away
// (its lifetime token) or when the caller cancels the task that runs the operation.
class OperationStop
{
public:
    OperationStop(const std::stop_token &lifetime, const std::stop_token &caller)
        : m_lifetime(lifetime, Forward{m_source})
        , m_caller(caller, Forward{m_source})
    {}
    OperationStop(const OperationStop &) = delete;
    OperationStop &operator=(const OperationStop &) = delete;

    [[nodiscard]] std::stop_token token() const { return m_source.get_token(); }

private:
    struct Forward
    {
        std::stop_source source;
        void operator()() noexcept { source.request_stop(); }
    };

    std::stop_source m_source;
    std::stop_callback<Forward> m_lifetime;
    std::stop_callback<Forward> m_caller;
};

// The text shown to the user for a failed disk operation: the disk error's own description,
// or a general sentence for an error that carries none.
[[nodiscard]] QString localizedDescription(const std::exception_ptr &error);

// Assigns value to field and answers whether it changed, so a setter notifies only real changes.
template <typename T, typename U> [[nodiscard]] bool assignChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace Bifold
