#pragma once

#include "Bifold/Support/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace Bifold::PanelListing {

// Opens the file an encoded path leads to, following links, for reading, and fills status with
// what the opened descriptor is. Only a regular file is opened: a FIFO, socket or device is
// refused without waiting on it, so a reader never blocks on a file that has no end. Blocks only
// as long as the file system takes to answer.
//
// Throws DiskActionError: refusal (the caller's words: "This file is not text.") for anything
// that is not a regular file or folder, and the system's description for a path that cannot
// be opened, "Is a directory" for a folder among them.
[[nodiscard]] UniqueFd openRegularFile(const QByteArray &path, struct stat &status,
                                       const QString &refusal);

} // namespace Bifold::PanelListing
