#pragma once

#include "Bifold/Listing/FileURL.h"

namespace Bifold::PanelListing {

// Moves an item to a new name without ever replacing what is there, not even an item that
// appears at the new name meanwhile. Returns 0 or an errno value: EEXIST when the new name is
// taken (a dangling link counts), EXDEV when the two lie on different file systems. Blocks.
[[nodiscard]] int renameWithoutReplacing(const FileURL &from, const FileURL &to);

// Where an item went that another one replaced.
struct ReplacedItem
{
    // 0, or the errno value of a failed swap (then nothing has changed).
    int error = 0;
    // Where the replaced item lies now, or empty when it is already gone.
    FileURL location;
};

// Puts the item at replacement in the place of destination in one step, so that the
// destination's name never stands empty and never shows a half-made item; the replaced item
// then lies at replacement's old path (the caller removes it). Both must lie on one file system.
// Where the file system cannot swap two items, a non-folder replaces another non-folder at once
// and is gone; otherwise the replaced item is first moved aside under a hidden name, which is
// then given as its location. Blocks.
[[nodiscard]] ReplacedItem swapIntoPlace(const FileURL &replacement, const FileURL &destination);

} // namespace Bifold::PanelListing
