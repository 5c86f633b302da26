#pragma once

#include <QString>

#include <exception>

namespace Bifold {

// The text shown to the user for a failed operation: a DiskActionError's message word for word,
// the what() text (UTF-8) of any other standard exception that has one, or "An unknown error
// occurred." for anything else. Call it with the error of a failure, not of a cancellation:
// cancellations are never shown.
[[nodiscard]] QString localizedDescription(const std::exception_ptr &error);

} // namespace Bifold
