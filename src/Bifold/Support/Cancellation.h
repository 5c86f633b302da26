#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <stop_token>

namespace Bifold {

// Throws OperationCancelled when the calling task was cancelled.
inline void throwIfCancelled(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw OperationCancelled();
}

} // namespace Bifold
