#include "StoppablePause.h"

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Bifold {

namespace {

// A timer that resumes one coroutine when it fires or when the stop token is triggered,
// whichever comes first. The stop callback may run on any thread, so it only posts to the
// timer's thread; the resumption itself always comes from the event loop.
class PauseAwaiter
{
public:
    PauseAwaiter(std::chrono::milliseconds duration, std::stop_token stop)
        : m_duration(duration)
        , m_stop(std::move(stop))
    {}

    [[nodiscard]] bool await_ready() const noexcept { return m_stop.stop_requested(); }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            m_completed = true;
            finish();
        });
        m_timer->start(m_duration);
        // The callback is unregistered (and waited for) before the timer goes, so the timer is
        // alive whenever it posts; Qt drops the posted call if the timer is gone by then.
        QTimer *timer = m_timer.get();
        m_onStop.emplace(m_stop, [this, timer] {
            QMetaObject::invokeMethod(timer, [this] { finish(); }, Qt::QueuedConnection);
        });
    }

    [[nodiscard]] bool await_resume() const noexcept { return m_completed; }

private:
    void finish()
    {
        if (!m_awaiting)
            return;
        m_timer->stop();
        auto awaiting = std::exchange(m_awaiting, nullptr);
        awaiting.resume();
    }

    std::chrono::milliseconds m_duration;
    std::stop_token m_stop;
    std::coroutine_handle<> m_awaiting;
    std::unique_ptr<QTimer> m_timer;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
    bool m_completed = false;
};

} // namespace

QCoro::Task<bool> pauseFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    co_return co_await PauseAwaiter(duration, std::move(stop));
}

} // namespace Bifold
