#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QList>
#include <QString>

#include <optional>

namespace Bifold {

// A copy, move or trash waiting for the user's confirmation or about to run.
struct PendingFileAction
{
    enum class Kind { copy, move, trash };

    Kind kind = Kind::copy;
    // In the order the action processes them.
    QList<FileURL> sources;
    // Absent for a trash action.
    std::optional<FileURL> destinationDirectory;

    // The confirmation question: `Copy "a.txt" to "/home/u/Dest"?`, "Move 3 items to ...",
    // `Move "a.txt" to the Trash?`. Names and paths are shown with their control characters
    // made visible.
    [[nodiscard]] QString message() const;

    friend bool operator==(const PendingFileAction &, const PendingFileAction &) = default;
};

} // namespace Bifold
