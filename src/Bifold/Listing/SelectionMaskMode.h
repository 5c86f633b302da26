#pragma once

namespace Bifold {

// What the selection-mask sheet does with the matching items.
enum class SelectionMaskMode { select, unselect };

} // namespace Bifold
