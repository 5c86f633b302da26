#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <exception>
#include <stop_token>

namespace Bifold {

// Throws OperationCancelled when the calling task was cancelled.
inline void throwIfCancelled(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw OperationCancelled();
}

// Whether error holds the calling task's cancellation, which is never shown or reported.
[[nodiscard]] inline bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Bifold
