/*
 * Asks quickViewerAccepts() about the standard rows in order and stops at the first that accepts.
 */
#include "StandardQuickViewers.h"

#include <algorithm>

namespace Bifold {

bool standardCanView(const FileURL &url)
{
    return std::ranges::any_of(standardQuickViewerKinds,
                               [&](QuickViewerKind kind) { return quickViewerAccepts(kind, url); });
}

} // namespace Bifold
