#pragma once

#include <QCoroTask>
#include <QObject>

#include <stop_token>

namespace Bifold {

// One run of the search sheet's search: its stop source and whether it has ended. Any number
// of waiters may await its end; a waiter that comes after the end resumes at once.
class SearchRun final : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] std::stop_token token() const { return m_stop.get_token(); }
    void cancel() { m_stop.request_stop(); }
    [[nodiscard]] bool isCancelled() const { return m_stop.stop_requested(); }

    [[nodiscard]] bool isFinished() const noexcept { return m_isFinished; }
    void finish();
    QCoro::Task<> waitUntilFinished();

Q_SIGNALS:
    void finished();

private:
    std::stop_source m_stop;
    bool m_isFinished = false;
};

} // namespace Bifold
