#pragma once

#include "Bifold/Listing/DirectoryItem.h"
#include "Bifold/Listing/VolumeItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace Bifold {

// The result of one load. A folder that could not be listed gives no entries and the system's
// description in errorMessage; the volumes are filled for every location.
struct ListingSnapshot
{
    QList<DirectoryItem> entries;
    QList<VolumeItem> volumes;
    std::optional<QString> currentVolumePath;
    std::optional<QString> errorMessage;
};

} // namespace Bifold
