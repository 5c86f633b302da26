#pragma once

#include <QString>

namespace Bifold {

// The title and message of an error alert, such as "Save failed" with the system's description.
// A present value is shown to the user as an alert.
struct FileActionFailure
{
    QString title;
    QString message;

    friend bool operator==(const FileActionFailure &, const FileActionFailure &) = default;
};

} // namespace Bifold
