#pragma once

namespace Bifold {

// A panel's context menu. While one is on screen, in any window, setTracking(true) holds, and
// every panel table leaves mouse events to Qt: no click moves a cursor behind the open menu.
// Main thread only.
class PanelContextMenu
{
public:
    [[nodiscard]] static bool isTracking() noexcept;
    // Set by the menu around its time on screen.
    static void setTracking(bool value) noexcept;
};

} // namespace Bifold
