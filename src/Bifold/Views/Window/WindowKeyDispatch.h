#pragma once

#include "Bifold/Views/Window/VarnelKeyMonitor.h"

namespace Bifold {

class VarnelViewModel;

// Carries out one window key that the key monitor delivered: the launcher key always; no key
// while the Full Disk Access offer is up (it goes on to the offer); every other key swallowed
// unused while the launcher is open; else the key's operation of the window model or of the
// active panel (which hands Space, Insert and the selection keys to a disk-usage report it
// shows). Backspace and the two same-folder keys start their work and return at once.
//
// Answers whether the key was used, so that the press is swallowed: always, except for Quick
// View while something modal is up, and Escape while something modal is up or when there is
// neither a quick view nor a disk-usage report to close.
[[nodiscard]] bool dispatchWindowKey(VarnelViewModel &model, VarnelKeyMonitor::Key key);

} // namespace Bifold
