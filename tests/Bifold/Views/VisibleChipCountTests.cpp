/*
 * Checks with a table of widths how many favorite chips fit into a bar before the rest has to go
 * behind a More button.
 */
#include "Bifold/Views/Panel/VisibleChipCount.h"

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(VisibleChipCount, ShowsTheChipsThatFitBesideTheMoreButton)
{
    struct Case
    {
        const char *name;
        QList<qreal> widths;
        qreal available;
        // Empty means that nothing can be said yet, unlike 0, which means that no chip fits.
        std::optional<int> expected;
    };
    // The sums fit chip widths plus 2 per gap, and 28 more while chips remain: 100 + 2 + 100 + 28
    // = 230. The limit is the available width plus 1.
    const Case cases[] = {
        // 128, 230, then 304 > 301.
        {"the third chip goes into More", {100, 100, 100}, 300, 2},
        // 304 <= 304 without a More button.
        {"all fit within the tolerance", {100, 100, 100}, 303, 3},
        // 128 > 126 stops the search, although 122 would hold both.
        {"the search stops at the first chip that does not fit", {100, 20}, 125, 0},
        {"one favorite wider than the bar", {80}, 50, 0},
        {"one favorite that fits needs no More", {80}, 80, 1},
        {"no favorites", {}, 300, std::nullopt},
        {"a chip not measured yet", {100, 0}, 300, std::nullopt},
        {"the bar not measured yet", {100}, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(visibleChipCount(c.widths, c.available), c.expected) << c.name;
}

} // namespace
} // namespace Bifold
