/*
 * Checks how a panel's width is shared among its columns, first as exact fractions and then as
 * whole pixels. Name gets half of what is left after a fixed reserve, and the other columns share
 * the rest equally.
 */
#include "Bifold/Views/Panel/PanelColumnLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace Bifold {
namespace {

TEST(PanelColumnLayout, SplitsTheWidthLeftAfterTheReserve)
{
    struct Case
    {
        qreal total;
        bool path;
        qreal name, pathWidth, size, date;
    };
    // The reserve is 66, or 83 with Path: 800 - 66 = 734 gives Name 367 and the others 183.5. A
    // total that counts as not measured is treated as 600, so Name gets (600 - 66) / 2 = 267.
    const Case cases[] = {
        {0, false, 267, 0, 133.5, 133.5},
        {0, true, 258.5, 258.5 / 3, 258.5 / 3, 258.5 / 3},
        {800, false, 367, 0, 183.5, 183.5},
        {800, true, 358.5, 119.5, 119.5, 119.5},
        // Nothing is left after the reserve: the available width counts as 1.
        {50, false, 0.5, 0, 0.25, 0.25},
        {50, true, 0.5, 0.5 / 3, 0.5 / 3, 0.5 / 3},
        // Exactly 1 is not yet measured; 1.5 is.
        {1, false, 267, 0, 133.5, 133.5},
        {1.5, false, 0.5, 0, 0.25, 0.25},
        {-20, false, 267, 0, 133.5, 133.5},
        {std::numeric_limits<qreal>::quiet_NaN(), false, 267, 0, 133.5, 133.5},
        {1234.5, false, 584.25, 0, 292.125, 292.125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << (c.path ? " with Path" : ""));
        const PanelColumnLayout layout(c.total, c.path);
        EXPECT_NEAR(layout.nameWidth, c.name, 1e-9);
        EXPECT_NEAR(layout.pathWidth, c.pathWidth, 1e-9);
        EXPECT_NEAR(layout.sizeWidth, c.size, 1e-9);
        EXPECT_NEAR(layout.dateWidth, c.date, 1e-9);
        // Date takes what the divisions leave, so the columns add up exactly.
        EXPECT_DOUBLE_EQ(layout.nameWidth + layout.pathWidth + layout.sizeWidth + layout.dateWidth,
                         2 * c.name);
    }
}

TEST(PanelColumnLayout, SectionsAreWholePixelsThatFillTheAvailableWidth)
{
    EXPECT_EQ(PanelColumnLayout(800, false).sectionWidths(), (QList<int>{367, 183, 184}));
    // Fractions are cut off and the last column takes the remainder: 717 - 358 - 119 - 119 = 121.
    EXPECT_EQ(PanelColumnLayout(800, true).sectionWidths(), (QList<int>{358, 119, 119, 121}));
    EXPECT_EQ(PanelColumnLayout(0, true).sectionWidths(), (QList<int>{258, 86, 86, 87}));
    EXPECT_EQ(PanelColumnLayout(50, false).sectionWidths(), (QList<int>{0, 0, 1}));
    // Starting at 100 keeps the width above either reserve, and the step of 7 alternates even and
    // odd totals.
    for (int total = 100; total < 2000; total += 7) {
        for (const bool path : {false, true}) {
            const QList<int> sections = PanelColumnLayout(total, path).sectionWidths();
            int sum = 0;
            for (const int section : sections)
                sum += section;
            EXPECT_EQ(sum, total - (path ? 83 : 66)) << total;
        }
    }
}

} // namespace
} // namespace Bifold
