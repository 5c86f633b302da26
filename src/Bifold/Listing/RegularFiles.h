#pragma once

#include "Bifold/Support/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace Bifold {

// Opens the file a path leads to, following links, for reading, and fills status with what it
// is. Only a regular file is opened: a folder throws DiskActionError with the system's "Is a
// directory", and a FIFO, socket or device throws DiskActionError with otherKindMessage before
// it is opened, so reading never waits for a writer that does not come. Other failures throw
// the system's description. Blocks.
[[nodiscard]] UniqueFd openRegularFile(const QByteArray &path, struct stat &status,
                                       const QString &otherKindMessage);

// Reads at most count bytes from the start of an open file, to its end or the count, whichever
// comes first; short reads are continued. reportedSize only sizes the first buffer: files such
// as those under /proc report none and still have contents. Blocks; throws DiskActionError
// with the system's description.
[[nodiscard]] QByteArray readFilePrefix(int fd, qsizetype count, off_t reportedSize);

} // namespace Bifold
