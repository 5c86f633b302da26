#include "IssueReporter.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"

namespace Bifold {

Q_LOGGING_CATEGORY(lcIssues, "bifold.issues")

void reportIssue(const QString &message)
{
    qCCritical(lcIssues).noquote() << message;
}

void reportIssue(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled &) {
        return;
    } catch (...) {
        // Every other error is a failure.
    }
    reportIssue(localizedDescription(error));
}

} // namespace Bifold
