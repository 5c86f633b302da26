#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace Bifold {

// An unbounded, thread-safe stream of values from one or more producers (any thread) to one
// consumer on the main thread.
//
// The producer holds the Continuation: send() buffers a value, finish() ends the stream,
// optionally with an error that the consumer's next() rethrows. The consumer holds the
// AsyncStream and co_awaits next(), which yields buffered values in order and std::nullopt once
// the stream has finished and its buffer is drained.
//
// When the consumer lets go (destroys the stream or calls cancel()) or its stop token fires,
// the stream terminates: further sends are dropped and the termination callback runs once, so
// the producer can stop. The callback also runs once when the producer finishes.
//
// A consumer never holds the event loop for long, however fast the producer: buffered values
// are taken at once for one time slice, measured from the moment the consumer last resumed
// from the event loop; after that next() resumes through the event loop once, so input and
// painting go on while a long buffer drains.
template <typename T> class AsyncStream
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The clock the time slices are measured on; tests pass their own to make().
    using Clock = std::function<TimePoint()>;
    static constexpr std::chrono::milliseconds timeSlice{8};

private:
    struct State
    {
        std::mutex mutex;
        std::deque<T> buffer;
        bool finished = false;
        bool terminated = false;
        std::exception_ptr error;
        std::function<void()> onTermination;
        std::coroutine_handle<> waiter;

        // Read and written by the consumer alone, so not guarded by the mutex.
        Clock clock;
        std::optional<TimePoint> sliceStart;
    };

public:
    class Continuation
    {
    public:
        // Buffers a value; false (and the value dropped) when the stream has terminated.
        bool send(T value) const // NOLINT(modernize-use-nodiscard): a producer may ignore it
        {
            std::coroutine_handle<> waiter;
            {
                const std::lock_guard lock(m_state->mutex);
                if (m_state->terminated || m_state->finished)
                    return false;
                m_state->buffer.push_back(std::move(value));
                waiter = std::exchange(m_state->waiter, nullptr);
            }
            AsyncStream::wake(waiter);
            return true;
        }

        // Ends the stream; the consumer sees the buffered values, then the end (or the error).
        // Later calls do nothing.
        void finish(std::exception_ptr error = nullptr) const
        {
            std::coroutine_handle<> waiter;
            std::function<void()> onTermination;
            {
                const std::lock_guard lock(m_state->mutex);
                if (m_state->finished)
                    return;
                m_state->finished = true;
                m_state->error = std::move(error);
                waiter = std::exchange(m_state->waiter, nullptr);
                if (!m_state->terminated) {
                    m_state->terminated = true;
                    onTermination = std::move(m_state->onTermination);
                }
            }
            AsyncStream::wake(waiter);
            if (onTermination)
                onTermination();
        }

        // Runs once when the consumer lets go or the stream finishes; at once if that already
        // happened.
        void setOnTermination(std::function<void()> callback) const
        {
            {
                const std::lock_guard lock(m_state->mutex);
                if (!m_state->terminated) {
                    m_state->onTermination = std::move(callback);
                    return;
                }
            }
            if (callback)
                callback();
        }

        [[nodiscard]] bool isTerminated() const
        {
            const std::lock_guard lock(m_state->mutex);
            return m_state->terminated;
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}
        std::shared_ptr<State> m_state;
    };

    [[nodiscard]] static std::pair<AsyncStream, Continuation> make(Clock clock = {})
    {
        auto state = std::make_shared<State>();
        state->clock = clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now);
        return {AsyncStream(state), Continuation(state)};
    }

    AsyncStream(AsyncStream &&other) noexcept = default;
    AsyncStream &operator=(AsyncStream &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    AsyncStream(const AsyncStream &) = delete;
    AsyncStream &operator=(const AsyncStream &) = delete;
    ~AsyncStream() { cancel(); }

    // The consumer lets go: buffered values are dropped and the producer is told to stop.
    void cancel()
    {
        if (m_state)
            terminate(*m_state);
    }

    class NextAwaiter
    {
    public:
        NextAwaiter(std::shared_ptr<State> state, std::stop_token stop)
            : m_state(std::move(state))
            , m_stop(std::move(stop))
        {}

        bool await_ready()
        {
            bool hasValue = false;
            {
                const std::lock_guard lock(m_state->mutex);
                if (!isReady())
                    return false;
                hasValue = !m_state->buffer.empty();
            }
            // A buffered value waits for the next turn of the event loop once the slice is
            // used up; the end and a stop are answered at once.
            if (hasValue && !m_stop.stop_requested() && sliceIsUsedUp()) {
                m_yielding = true;
                return false;
            }
            return true;
        }

        bool await_suspend(std::coroutine_handle<> handle)
        {
            m_resumesFromEventLoop = true;
            if (m_yielding) {
                AsyncStream::resumeAfterTimers(handle);
                return true;
            }
            {
                const std::lock_guard lock(m_state->mutex);
                if (isReady()) {
                    m_resumesFromEventLoop = false;
                    return false;
                }
                m_state->waiter = handle;
            }
            if (m_stop.stop_possible()) {
                // The callback runs at once when the token is already stopped.
                m_stopCallback.emplace(m_stop, [state = m_state] {
                    std::coroutine_handle<> waiter;
                    {
                        const std::lock_guard lock(state->mutex);
                        waiter = std::exchange(state->waiter, nullptr);
                    }
                    AsyncStream::wake(waiter);
                });
            }
            return true;
        }

        std::optional<T> await_resume()
        {
            m_stopCallback.reset();
            // The event loop has had its turn: a new slice begins.
            if (m_resumesFromEventLoop || !m_state->sliceStart)
                m_state->sliceStart = m_state->clock();
            if (m_stop.stop_requested()) {
                AsyncStream::terminate(*m_state);
                return std::nullopt;
            }
            std::exception_ptr error;
            {
                const std::lock_guard lock(m_state->mutex);
                if (!m_state->buffer.empty()) {
                    T value = std::move(m_state->buffer.front());
                    m_state->buffer.pop_front();
                    return value;
                }
                error = std::exchange(m_state->error, nullptr);
            }
            if (error)
                std::rethrow_exception(error);
            return std::nullopt;
        }

    private:
        [[nodiscard]] bool isReady() const
        {
            return !m_state->buffer.empty() || m_state->finished || m_stop.stop_requested();
        }

        [[nodiscard]] bool sliceIsUsedUp() const
        {
            return m_state->sliceStart && m_state->clock() - *m_state->sliceStart >= timeSlice;
        }

        std::shared_ptr<State> m_state;
        std::stop_token m_stop;
        bool m_yielding = false;
        bool m_resumesFromEventLoop = false;
        std::optional<std::stop_callback<std::function<void()>>> m_stopCallback;
    };

    // The next value, or std::nullopt at the end. Rethrows the error the producer finished
    // with. A stop of the given token ends a waiting call at once and terminates the stream.
    [[nodiscard]] NextAwaiter next(std::stop_token stop = {})
    {
        return NextAwaiter(m_state, std::move(stop));
    }

    // Values already buffered, without waiting (for tests and for draining).
    [[nodiscard]] std::optional<T> tryNext()
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->buffer.empty())
            return std::nullopt;
        T value = std::move(m_state->buffer.front());
        m_state->buffer.pop_front();
        return value;
    }

private:
    explicit AsyncStream(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {}

    static void terminate(State &state)
    {
        std::function<void()> onTermination;
        std::coroutine_handle<> waiter;
        {
            const std::lock_guard lock(state.mutex);
            state.buffer.clear();
            state.finished = true;
            waiter = std::exchange(state.waiter, nullptr);
            if (!state.terminated) {
                state.terminated = true;
                onTermination = std::move(state.onTermination);
            }
        }
        wake(waiter);
        if (onTermination)
            onTermination();
    }

    // The consumer always resumes on the main thread, from its event loop, never inside a
    // producer's call.
    static void wake(std::coroutine_handle<> waiter)
    {
        if (!waiter)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    // Resumes from the event loop's timers rather than its queue of posted calls: Qt services
    // due timers (repaints among them) only between rounds of posted calls, so a consumer that
    // kept posting its own resumption would still hold painting back.
    static void resumeAfterTimers(std::coroutine_handle<> handle)
    {
        auto *timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
            timer->deleteLater();
            handle.resume();
        });
        timer->start(0);
    }

    std::shared_ptr<State> m_state;
};

} // namespace Bifold
