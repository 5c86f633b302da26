/*
 * Checks two size calculations with tables of cases: where an image is placed inside a padded
 * area, and to what size a picture is decoded under a bound.
 */
#include "QuickViewer/PhotoFitting.h"

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(PhotoFitting, AnImageFillsThePaddedAreaWithItsProportionsKept)
{
    struct Case
    {
        const char *name;
        QSizeF image;
        QRectF area;
        QRectF expected;
    };
    // The padding is 8 on each side, so 400 by 300 leaves 384 by 284. A 16 by 16 icon scales by
    // the smaller of 24 and 17.75 to 284 by 284, and centring puts x at (400 - 284) / 2 = 58. An
    // area 16 wide leaves no width, so the result is empty.
    const Case cases[] = {
        {"a small icon is enlarged", {16, 16}, {0, 0, 400, 300}, {58, 8, 284, 284}},
        {"a wide image fits by width", {4000, 100}, {0, 0, 400, 300}, {8, 145.2, 384, 9.6}},
        {"a tall image fits by height", {100, 4000}, {0, 0, 400, 300}, {196.45, 8, 7.1, 284}},
        {"the area's origin counts", {10, 10}, {100, 50, 116, 216}, {108, 108, 100, 100}},
        {"an area within the padding", {10, 10}, {0, 0, 16, 100}, {}},
        {"an empty image", {0, 10}, {0, 0, 400, 300}, {}},
    };
    for (const Case &c : cases) {
        const QRectF fitted = fittedImageRect(c.image, c.area);
        // The tolerance absorbs rounding, since values such as 145.2 have no exact binary form.
        EXPECT_NEAR(fitted.x(), c.expected.x(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.y(), c.expected.y(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(fitted.height(), c.expected.height(), 1e-9) << c.name;
    }
}

TEST(PhotoFitting, APictureLargerThanTheBoundIsDecodedWithinIt)
{
    struct Case
    {
        const char *name;
        QSize image;
        QSize bound;
        QSize expected;
    };
    // 6000 by 4000 scales by the smaller of 0.32 and 0.27, giving 1620 by 1080. 20000 by 1 scales
    // by 0.04, and its height is held at 1. A default QSize as the bound means no limit.
    const Case cases[] = {
        {"fits", {1920, 1080}, {1920, 1080}, {1920, 1080}},
        {"wider", {6000, 4000}, {1920, 1080}, {1620, 1080}},
        {"taller only", {1000, 3000}, {1920, 1080}, {360, 1080}},
        {"never below one pixel", {20000, 1}, {800, 600}, {800, 1}},
        {"no bound", {6000, 4000}, {}, {6000, 4000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodedImageSize(c.image, c.bound), c.expected) << c.name;
}

} // namespace
} // namespace Bifold
