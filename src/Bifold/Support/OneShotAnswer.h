#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace Bifold {

// One answer that a coroutine waits for, such as the user's choice in a question sheet:
// `co_await answer` suspends until answer() or cancel() is called, or until the OneShotAnswer
// goes away unanswered, which counts as a cancellation. The first of these settles it; later
// ones are ignored, so a sheet that answers twice resumes its caller once. A cancellation
// resumes the waiter with OperationCancelled, so no coroutine stays suspended for ever.
//
// The waiter is always resumed through the event loop, never inside answer(), cancel() or the
// destructor, so the code that answers (a button's slot, an owner's destructor) finishes before
// the waiting coroutine runs on; a coroutine whose model may have gone meanwhile re-checks its
// QPointer after the co_await. At most one coroutine waits at a time. Main thread only.
template <typename T> class OneShotAnswer
{
    struct State
    {
        std::optional<T> value;
        bool settled = false;
        std::coroutine_handle<> waiter;
    };

public:
    OneShotAnswer()
        : m_state(std::make_shared<State>())
    {}
    ~OneShotAnswer() { cancel(); }
    OneShotAnswer(const OneShotAnswer &) = delete;
    OneShotAnswer &operator=(const OneShotAnswer &) = delete;

    // Settles with value; false (and value dropped) when already settled.
    bool answer(T value)
    {
        if (m_state->settled)
            return false;
        m_state->value = std::move(value);
        settle();
        return true;
    }

    // Settles as a cancellation; does nothing when already settled.
    void cancel()
    {
        if (!m_state->settled)
            settle();
    }

    [[nodiscard]] bool isSettled() const noexcept { return m_state->settled; }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}
        [[nodiscard]] bool await_ready() const noexcept { return m_state->settled; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            Q_ASSERT_X(!m_state->waiter, "OneShotAnswer", "only one coroutine may wait");
            m_state->waiter = waiter;
        }
        // The answer; throws OperationCancelled for a cancellation.
        T await_resume()
        {
            if (!m_state->value)
                throw OperationCancelled();
            return std::move(*m_state->value);
        }

    private:
        // Shared, so that the waiter finds the answer even when the OneShotAnswer is gone.
        std::shared_ptr<State> m_state;
    };

    [[nodiscard]] Awaiter operator co_await() const { return Awaiter(m_state); }

private:
    void settle()
    {
        m_state->settled = true;
        if (const std::coroutine_handle<> waiter = std::exchange(m_state->waiter, nullptr)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace Bifold
