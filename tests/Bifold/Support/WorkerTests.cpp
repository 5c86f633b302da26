/*
 * Runs small jobs on the shared worker and on a thread of their own, and checks from inside each
 * job which thread it is on. A second step in each test throws a DiskActionError in the job and
 * catches it by type in the awaiting coroutine, which shows that type and message survive the
 * change of thread.
 */
#include "Bifold/Support/Worker.h"

#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/Coroutines.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(Worker, RunsOffTheMainThreadAndRethrowsTheProjectsErrorsUnchanged)
{
    QThread *const mainThread = QThread::currentThread();
    const bool ranElsewhere = Testing::await(
        runOnWorker([mainThread] { return QThread::currentThread() != mainThread; }));
    EXPECT_TRUE(ranElsewhere);

    const auto failing = []() -> QCoro::Task<QString> {
        try {
            co_await runOnWorker([] { throw DiskActionError(QStringLiteral("No space left")); });
        } catch (const DiskActionError &error) {
            co_return error.message();
        }
        // Reached only if nothing was thrown; the empty text then fails the comparison below.
        co_return QString();
    };
    EXPECT_EQ(Testing::await(failing()), QStringLiteral("No space left"));
}

TEST(Worker, OwnThreadWorkRunsOutsideThePoolAndRethrowsTheProjectsErrorsUnchanged)
{
    const bool outsidePool = Testing::await(runOnOwnThread([] {
        // Evaluated on the thread under test: a job running in the pool would count itself as
        // active, making the count at least 1.
        return QThreadPool::globalInstance()->activeThreadCount() == 0 &&
               QThread::currentThread() != QCoreApplication::instance()->thread();
    }));
    EXPECT_TRUE(outsidePool);

    const auto failing = []() -> QCoro::Task<QString> {
        try {
            co_await runOnOwnThread([] { throw DiskActionError(QStringLiteral("No space left")); });
        } catch (const DiskActionError &error) {
            co_return error.message();
        }
        co_return QString();
    };
    EXPECT_EQ(Testing::await(failing()), QStringLiteral("No space left"));
}

} // namespace
} // namespace Bifold
