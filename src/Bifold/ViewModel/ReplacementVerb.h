#pragma once

namespace Bifold {

// The word the replace question uses for the running action.
enum class ReplacementVerb { copying, moving };

} // namespace Bifold
