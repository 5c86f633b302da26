#pragma once

#include <QString>

#include <optional>

namespace Bifold {

// How far the current scan of a disk-usage report has come.
struct DiskSpaceProgress
{
    int completedChildren = 0;
    int childCount = 0;
    // The child being measured, if any.
    std::optional<QString> currentName;

    friend bool operator==(const DiskSpaceProgress &, const DiskSpaceProgress &) = default;
};

} // namespace Bifold
