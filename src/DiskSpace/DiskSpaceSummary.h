#pragma once

#include <cstdint>

namespace Bifold {

// Totals over the items a disk-usage report lists.
struct DiskSpaceSummary
{
    int64_t byteCount = 0;
    int folderCount = 0;
    // Files and symbolic links.
    int fileCount = 0;
    int unreadCount = 0;

    friend bool operator==(const DiskSpaceSummary &, const DiskSpaceSummary &) = default;
};

} // namespace Bifold
