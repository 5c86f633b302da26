#pragma once

#include <QtGlobal>

namespace Bifold {

// One of the two panels of a window.
enum class PanelSide { left, right };

// The panel across from side.
[[nodiscard]] constexpr PanelSide otherSide(PanelSide side) noexcept
{
    return side == PanelSide::left ? PanelSide::right : PanelSide::left;
}

[[nodiscard]] inline size_t qHash(PanelSide side, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(side), seed);
}

} // namespace Bifold
