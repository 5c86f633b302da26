#pragma once

#include "Bifold/Listing/FileURL.h"

namespace Bifold::PanelListing {

// A free hidden name in the folder: "." followed by a new UUID, retried while something
// exists there (a dangling link counts). Throws DiskActionError with the system's description
// when the name cannot be looked up (the folder is missing, not a folder, not searchable, or
// its path leaves no room for the name). Checks the disk: may block.
[[nodiscard]] FileURL temporaryURL(const FileURL &directory);

// True when both URLs name the same file-system object (device and inode from lstat, so a
// link is its own object). False when either cannot be read. May block.
[[nodiscard]] bool sameItem(const FileURL &first, const FileURL &second);

// True for a folder that is not a symbolic link. May block.
[[nodiscard]] bool isRealDirectory(const FileURL &url);

// Whether the canonical path lies inside (or is) the canonical folder path. For the folder "/"
// every other absolute path lies inside it and "/" itself does not.
[[nodiscard]] bool contains(const QString &folderPath, const QString &path);

} // namespace Bifold::PanelListing
