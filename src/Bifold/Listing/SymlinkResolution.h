#pragma once

#include "Bifold/Listing/FileURL.h"

namespace Bifold::PanelListing {

// The URL with every symbolic link in its path resolved, standardized. Components are resolved
// from the root for as long as they exist; from the first one that cannot be read (it does not
// exist any more, as after a rename, or its folder is not searchable) the rest is kept as written,
// with "." and ".." applied lexically. A trailing "/" stays. Links that lead in a circle are left
// as they are from the point where resolving gives up. A relative URL is only standardized.
// Reads the disk: may block.
[[nodiscard]] FileURL resolvingSymlinks(const FileURL &url);

} // namespace Bifold::PanelListing
