#pragma once

#include "Bifold/Listing/PanelLocation.h"

namespace Bifold {

// The argument of a load.
struct LoadRequest
{
    PanelLocation location;
};

} // namespace Bifold
