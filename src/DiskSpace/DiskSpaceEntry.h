#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One row of a disk-usage report: the parent row ".." or one measured item.
struct DiskSpaceEntry
{
    // The item's path; ".." for the parent row.
    QString id;
    QString name;
    bool isParent = false;
    // True for folders and for the parent row.
    bool isDirectory = false;
    bool isSymlink = false;
    // Allocated bytes; absent for the parent row.
    std::optional<int64_t> byteCount;

    friend bool operator==(const DiskSpaceEntry &, const DiskSpaceEntry &) = default;
};

} // namespace Bifold
