#pragma once

#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Listing/FileURL.h"

#include <QString>

#include <stop_token>

namespace Bifold::PanelListing {

// Reads a text file for viewing (its first MiB) or editing (at most one MiB). Blocks; throws
// DiskActionError or OperationCancelled.
[[nodiscard]] FileTextContents readText(const FileURL &url, FileTextMode mode,
                                        const std::stop_token &stop);

// Writes text as UTF-8 atomically, through a symbolic link to its target. Blocks; throws.
void writeText(const QString &text, const FileURL &url, const std::stop_token &stop);

} // namespace Bifold::PanelListing
