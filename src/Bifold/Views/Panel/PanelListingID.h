#pragma once

#include "Bifold/Listing/PanelLocation.h"

#include <QString>

namespace Bifold {

// What a panel lists, as one string that changes exactly when another listing is shown: a
// folder's standardized path without a trailing "/" ("/" stays), "search:" + pattern + ":" +
// the searched folder's path for a search listing (whatever its hits), or "volumes".
[[nodiscard]] QString panelListingID(const PanelLocation &location);

} // namespace Bifold
