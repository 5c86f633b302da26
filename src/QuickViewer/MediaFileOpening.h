#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/UniqueFd.h"

#include <QCoroTask>
#include <QString>

#include <stop_token>

namespace Bifold {

// Opens a media file for a player, on a worker thread: read-only by the exact bytes of its path,
// never blocking (a FIFO or a device named like a song would block any reader for good), and
// only when it is a regular file. Throws QuickViewerReadError with "This file could not be
// played." when it cannot be opened or is no regular file, OperationCancelled when stopped.
[[nodiscard]] QCoro::Task<UniqueFd> openMediaFile(FileURL url, std::stop_token stop);

// What a player reads for an opened file: its /proc/self/fd path, which reaches the file
// whatever bytes its name holds. Valid while the descriptor stays open.
[[nodiscard]] QString mediaSourcePath(const UniqueFd &file);

} // namespace Bifold
