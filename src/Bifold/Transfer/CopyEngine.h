#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QList>

#include <exception>
#include <stop_token>

namespace Bifold {

class TransferSession;

// Whether a copy or move may replace an item of the same name at the destination.
enum class ExistingItems { keep, replace };

// Where a run of copies or moves over a list of sources ended: the index of the first source
// not done and, when that is not the end of the list, the error that source stopped at.
struct TransferRunEnd
{
    qsizetype next = 0;
    std::exception_ptr error;
};

namespace PanelListing {

// Copies or moves one source into a destination folder, reporting into the session. Block;
// throw ItemConflict, TransferCancelled, DiskActionError or OperationCancelled.
void copy(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop);
void move(const FileURL &source, const FileURL &destinationDirectory, TransferSession &session,
          ExistingItems existing, const std::stop_token &stop);

// Copies or moves the sources from index first on, one after the other, into a destination
// folder, and stops at the first that throws, without touching the ones after it. Blocks; never
// throws.
[[nodiscard]] TransferRunEnd copyEach(const QList<FileURL> &sources, qsizetype first,
                                      const FileURL &destinationDirectory, TransferSession &session,
                                      ExistingItems existing, const std::stop_token &stop);
[[nodiscard]] TransferRunEnd moveEach(const QList<FileURL> &sources, qsizetype first,
                                      const FileURL &destinationDirectory, TransferSession &session,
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
