#include "IssueReporter.h"

#include "Bifold/Listing/DiskErrors.h"

namespace Bifold {

Q_LOGGING_CATEGORY(lcIssues, "bifold.issues")

void reportIssue(const QString &message)
{
    qCCritical(lcIssues).noquote() << message;
}

void reportIssue(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const OperationCancelled &) {
        return;
    } catch (const DiskActionError &diskError) {
        reportIssue(diskError.message());
    } catch (const std::exception &exception) {
        reportIssue(QString::fromUtf8(exception.what()));
    } catch (...) {
        reportIssue(QStringLiteral("unknown error"));
    }
}

} // namespace Bifold
