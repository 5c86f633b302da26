#pragma once

#include <chrono>

namespace Bifold {

// How a DatabasePool opens its connections. The default value is what the program uses.
struct DatabaseConfiguration
{
    // Reader connections opened at most; further reads wait for a free one.
    int maximumReaderCount = 5;
    // How long a statement waits for a lock held by another process before it fails.
    std::chrono::milliseconds busyTimeout{5000};

    friend bool operator==(const DatabaseConfiguration &, const DatabaseConfiguration &) = default;
};

} // namespace Bifold
