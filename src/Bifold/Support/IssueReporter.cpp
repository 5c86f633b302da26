#include "IssueReporter.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/ErrorDescription.h"

namespace Bifold {

Q_LOGGING_CATEGORY(lcIssues, "bifold.issues")

void reportIssue(const QString &message)
{
    qCCritical(lcIssues).noquote() << message;
}

void reportIssue(std::exception_ptr error)
{
    // Every error but a cancellation is a failure.
    if (!isCancellation(error))
        reportIssue(localizedDescription(error));
}

} // namespace Bifold
