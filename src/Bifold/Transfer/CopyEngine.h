#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QList>

#include <stop_token>

namespace Bifold {

class TransferSession;

// Whether a copy or move may replace an item of the same name at the destination.
enum class ExistingItems { keep, replace };

namespace PanelListing {

// Copies or moves one source into a destination folder, reporting into the session. Block;
// throw ItemConflict, TransferCancelled, DiskActionError or OperationCancelled.
void copy(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop);
void move(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop);

// Counts every item and byte of the sources into the session. Blocks; throws.
void measureCopy(const QList<FileURL> &sources, TransferSession &session,
                 const std::stop_token &stop);

// The sources that lie on another volume than the destination, in the given order; a source or
// destination whose volume cannot be told counts as another volume. Blocks; throws only
// OperationCancelled.
[[nodiscard]] QList<FileURL> crossVolumeSources(const QList<FileURL> &sources,
                                                const FileURL &destinationDirectory,
                                                const std::stop_token &stop);

} // namespace PanelListing
} // namespace Bifold
