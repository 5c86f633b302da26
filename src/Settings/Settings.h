#pragma once

namespace Bifold {

// Applies the application icon stored in the settings file with the dependency container's
// AppIconClient. Main thread; the first call reads the small settings file, later calls read
// memory.
void applyStoredAppIcon();

} // namespace Bifold
