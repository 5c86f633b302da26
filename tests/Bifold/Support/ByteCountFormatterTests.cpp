/*
 * Compares formatted byte counts with exact texts, mostly on either side of a rounding step or a
 * change of unit.
 */
#include "Bifold/Support/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace Bifold {
namespace {

TEST(ByteCountFormatter, FormatsEveryUnitWithItsPrecisionAndRounding)
{
    struct Case
    {
        int64_t bytes;
        const char *expected;
    };
    // Units grow by 1,000. KB shows no decimals, MB up to one and GB up to two, so 1,049,999
    // rounds to 1.0 and prints "1 MB", while 1,050,000 prints "1.1 MB". Negative counts round by
    // magnitude, so -1,500 becomes "-2 KB". The smallest int64_t has no positive counterpart in
    // that type, so simply negating it would overflow.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'500, "2 KB"}, // halves round up
        {4'096, "4 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // 1,000 KB is shown in the next unit
        {1'000'000, "1 MB"},
        {1'049'999, "1 MB"},
        {1'050'000, "1.1 MB"},
        {1'234'567, "1.2 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'005'000'000, "1.01 GB"},
        {1'073'741'824, "1.07 GB"},
        {1'100'000'000, "1.1 GB"}, // trailing zeros dropped
        {12'345'678'901, "12.35 GB"},
        {999'995'000'000, "1 TB"},
        {1'500'000'000'000'000, "1.5 PB"},
        {std::numeric_limits<int64_t>::max(), "9.22 EB"},
        {-1, "-1 byte"},
        {-1'500, "-2 KB"},
        {std::numeric_limits<int64_t>::min(), "-9.22 EB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.expected) << c.bytes;
}

} // namespace
} // namespace Bifold
