#pragma once

#include "Bifold/Listing/FileURL.h"

namespace Bifold {

// Replaces the clipboard's contents with the item's path as plain text, as the panels show it
// (not percent-encoded; a byte that is not valid UTF-8 shows as U+FFFD). A path that is not valid
// UTF-8 also goes as "text/uri-list" with its exact bytes, so a file manager that takes the
// paste finds the very item.
void copyPathToClipboard(const FileURL &url);

} // namespace Bifold
