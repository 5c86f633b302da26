#pragma once

#include <QHashFunctions>

namespace Bifold {

// Whether a drag copies or moves.
enum class PanelDragKind { copy, move };

[[nodiscard]] inline size_t qHash(PanelDragKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace Bifold
