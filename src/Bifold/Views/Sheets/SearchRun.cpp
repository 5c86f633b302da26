/*
 * finish() sets its flag before emitting, so each waiter either sees the flag or gets the signal.
 */
#include "SearchRun.h"

#include <QCoroSignal>

#include <memory>

namespace Bifold {

void SearchRun::finish()
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    Q_EMIT finished();
}

QCoro::Task<> SearchRun::waitUntilFinished()
{
    if (m_isFinished)
        co_return;
    co_await qCoro(this, &SearchRun::finished);
}

} // namespace Bifold
