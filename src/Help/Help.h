#pragma once

#include "Help/HelpSection.h"

#include <QList>

namespace Bifold::Help {

// The sections of the help document shipped in the Help bundle ("README.md"), read once on first
// use; the same list on every later call, from any thread. A missing bundle, a missing document
// or one that is not valid UTF-8 ends the process.
[[nodiscard]] const QList<HelpSection> &sections();

} // namespace Bifold::Help
