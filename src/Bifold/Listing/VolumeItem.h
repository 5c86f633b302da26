#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/Timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One mounted volume, identified by the canonical path of its mount point ("/" for the root).
struct VolumeItem
{
    QString id;
    FileURL url;
    QString name;
    std::optional<int64_t> capacity;
    bool canEject = false;

    friend bool operator==(const VolumeItem &, const VolumeItem &) = default;
};

[[nodiscard]] inline size_t qHash(const VolumeItem &volume, size_t seed = 0)
{
    return qHashMulti(seed, volume.id, volume.url, volume.name,
                      qHashOptional(volume.capacity, seed), volume.canEject);
}

} // namespace Bifold
