#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace Bifold {

// Unexpected failures of background work (database writes, launcher reads, unimplemented test
// operations) are reported here as fault-level log records; nothing is shown to the user.
Q_DECLARE_LOGGING_CATEGORY(lcIssues)

// Records one fault-level entry.
void reportIssue(const QString &message);

// Records the error held by error, as localizedDescription() describes it. A cancellation is no
// failure and records nothing, so callers can pass any error they caught.
void reportIssue(std::exception_ptr error);

} // namespace Bifold
