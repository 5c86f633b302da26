#include "Bifold/Views/Window/DetachedTask.h"

#include "Bifold/Support/IssueReporter.h"

#include <exception>
#include <utility>

namespace Bifold {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

} // namespace

void startDetached(QCoro::Task<> task)
{
    // The wrapper starts at once; dropping its task leaves the frame to free itself at the end.
    [[maybe_unused]] auto detached = guarded(std::move(task));
}

} // namespace Bifold
