#include "PanelContextMenu.h"

namespace Bifold {

namespace {

// One flag for the whole process: a menu of one panel shields the tables of both.
bool tracking = false;

} // namespace

bool PanelContextMenu::isTracking() noexcept
{
    return tracking;
}

void PanelContextMenu::setTracking(bool value) noexcept
{
    tracking = value;
}

} // namespace Bifold
