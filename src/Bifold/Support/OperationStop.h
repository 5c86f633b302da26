#pragma once

#include <stop_token>

namespace Bifold {

// The stop token of one asynchronous operation of a model: triggered when the model goes away
// (its lifetime token) or when the caller cancels the task that runs the operation. Lives in
// the operation's coroutine frame, so it outlasts every co_await that uses its token.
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
    [[nodiscard]] bool stopRequested() const { return m_source.stop_requested(); }

private:
    struct Forward
    {
        std::stop_source source;
        void operator()() const noexcept { source.request_stop(); }
    };

    std::stop_source m_source;
    std::stop_callback<Forward> m_lifetime;
    std::stop_callback<Forward> m_caller;
};

} // namespace Bifold
