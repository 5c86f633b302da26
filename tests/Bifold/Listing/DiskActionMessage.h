#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <QString>

namespace Bifold::Testing {

// The message of the DiskActionError that body throws, or "(no error)" when it returns. Other
// exceptions pass through and fail the test.
template <typename Body> [[nodiscard]] QString diskActionMessage(Body &&body)
{
    try {
        body();
    } catch (const DiskActionError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace Bifold::Testing
