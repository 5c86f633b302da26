#pragma once

#include "Bifold/Listing/SelectionMaskMode.h"
#include "Bifold/ViewModel/NamePrompt.h"
#include "LineSheet.h"

namespace Bifold {

inline constexpr int maskSheetWidth = 320;

// "Select" or "Unselect" as title and confirm button, "Pattern" as placeholder.
[[nodiscard]] LineSheet::Texts maskSheetTexts(SelectionMaskMode mode);
// The title, placeholder and confirm button of the name sheet for a prompt.
[[nodiscard]] LineSheet::Texts nameSheetTexts(const NamePrompt &prompt);
// 440 for moving items into a new folder, else 320.
[[nodiscard]] int nameSheetWidth(const NamePrompt &prompt);

} // namespace Bifold
