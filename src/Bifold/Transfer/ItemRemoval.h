#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Transfer/CopyRoutine.h"

namespace Bifold::PanelListing {

// Deletes the item at url for good, a folder with everything in it. Symbolic links are removed
// as links and never followed, at any depth. An entry that cannot be removed does not stop the
// rest: as much as possible is removed. Returns 0, or the errno value of the first failure
// (ENOENT when there was nothing at url). Blocks.
[[nodiscard]] int removeItem(const FileURL &url);

struct CopiedRemoval
{
    // 0, or the errno value of the first entry that could not be removed.
    int error = 0;
    // Some entries were left because they were added or changed after they were copied.
    bool keptChanged = false;
};

// Deletes the source entries of a finished copy that are still as the copy read them: the same
// device and inode, and for regular files the same size and modification time. Entries are
// removed bottom-up and a folder only once it is empty, so whatever was added to the source or
// changed in it meanwhile stays where it is. Links are never followed. Blocks.
[[nodiscard]] CopiedRemoval removeCopiedEntries(const CopiedEntries &entries);

} // namespace Bifold::PanelListing
