#include "VisibleChipCount.h"

#include <algorithm>

namespace Bifold {

namespace {

constexpr qreal chipSpacing = 2;
constexpr qreal moreButtonReserve = 28;
constexpr qreal tolerance = 1;

} // namespace

std::optional<int> visibleChipCount(const QList<qreal> &widths, qreal available)
{
    // Negated comparisons, so that a width that is not a number counts as unknown too.
    if (!(available > 0) || widths.isEmpty() ||
        !std::ranges::all_of(widths, [](qreal width) { return width > 0; }))
        return std::nullopt;
    const auto count = int(widths.size());
    const qreal limit = available + tolerance;
    qreal sum = 0;
    for (int shown = 1; shown <= count; ++shown) {
        sum += widths[shown - 1];
        const qreal needed =
            sum + chipSpacing * (shown - 1) + (shown < count ? moreButtonReserve : 0);
        if (needed > limit)
            return shown - 1;
    }
    return count;
}

} // namespace Bifold
