#pragma once

#include "Bifold/Listing/FileURL.h"

namespace Bifold::PanelListing {

// Deletes the item at url for good, a folder with everything in it. Symbolic links are removed
// as links and never followed, at any depth. An entry that cannot be removed does not stop the
// rest: as much as possible is removed. Returns 0, or the errno value of the first failure
// (ENOENT when there was nothing at url). Blocks.
[[nodiscard]] int removeItem(const FileURL &url);

} // namespace Bifold::PanelListing
