#pragma once

#include "Bifold/Listing/Timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One entry of a folder listing. Within one listing names are unique.
struct DirectoryItem
{
    QString name;
    bool isDirectory = false;
    bool isSymlink = false;
    // A file's byte size; absent for folders, symbolic links, and when it could not be read.
    std::optional<int64_t> size;
    std::optional<Timestamp> modified;

    friend bool operator==(const DirectoryItem &, const DirectoryItem &) = default;
};

[[nodiscard]] inline size_t qHash(const DirectoryItem &item, size_t seed = 0)
{
    return qHashMulti(seed, item.name, item.isDirectory, item.isSymlink,
                      qHashOptional(item.size, seed), qHashOptional(item.modified, seed));
}

} // namespace Bifold
