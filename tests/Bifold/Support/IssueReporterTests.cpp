/*
 * Checks which text is recorded for each kind of exception passed to reportIssue.
 */
#include "Bifold/Support/IssueReporter.h"

#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/IssueCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Bifold {
namespace {

TEST(IssueReporter, RecordsFailuresByTheirTextAndDropsCancellations)
{
    // Set up before the first report, so that it catches all of them.
    const Testing::IssueCapture capture;
    reportIssue(std::make_exception_ptr(DiskActionError(QStringLiteral("disk full"))));
    reportIssue(std::make_exception_ptr(OperationCancelled()));
    reportIssue(std::make_exception_ptr(std::runtime_error("no table")));
    // An int carries no message, so the general text stands in. Four reports thus leave three
    // entries, in the order they were made.
    reportIssue(std::make_exception_ptr(42));
    EXPECT_EQ(capture.messages(),
              (QStringList{QStringLiteral("disk full"), QStringLiteral("no table"),
                           QStringLiteral("An unknown error occurred.")}));
}

} // namespace
} // namespace Bifold
