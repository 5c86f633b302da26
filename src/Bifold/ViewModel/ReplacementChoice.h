#pragma once

namespace Bifold {

// The answer to the replace question.
enum class ReplacementChoice { replace, replaceAll, cancel };

} // namespace Bifold
