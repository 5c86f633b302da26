#include "Bifold/Listing/TextBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Bifold {
namespace {

using namespace std::string_view_literals;

TEST(TextBytes, BoundedTextPrefixCutsOnlyAnIncompleteLastCharacter)
{
    struct Case
    {
        std::string_view bytes;
        std::string_view prefix;
    };
    const Case cases[] = {
        {""sv, ""sv},
        {"abc"sv, "abc"sv},
        {"a\xC3\xA9"sv, "a\xC3\xA9"sv},                 // complete two-byte character
        {"a\xC3"sv, "a"sv},                             // lead byte alone
        {"\xE2"sv, ""sv},                               // a lone lead byte gives nothing
        {"a\xE2\x82"sv, "a"sv},                         // two of three bytes
        {"a\xE2\x82\xAC"sv, "a\xE2\x82\xAC"sv},         // complete euro sign
        {"a\xF0\x9F"sv, "a"sv},                         // two of four bytes
        {"a\xF0\x9F\x98"sv, "a"sv},                     // three of four bytes
        {"a\xF0\x9F\x98\x80"sv, "a\xF0\x9F\x98\x80"sv}, // complete four-byte character
        {"ab\x80\x80\x80\x80"sv, "ab"sv},               // look-back stops after three
        {"\x80"sv, ""sv},                               // nothing to start a character
        {"a\xFF"sv, "a\xFF"sv},                         // invalid bytes are left for the decoder
        {"a\xC3\xA9\xA9"sv, "a\xC3\xA9\xA9"sv},         // an over-long tail is not validated here
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelListing::boundedTextPrefix(c.bytes), c.prefix)
            << testing::PrintToString(std::string(c.bytes));
}

TEST(TextBytes, TextIsUtf8WithoutZeroBytes)
{
    struct Case
    {
        std::string_view bytes;
        bool text;
    };
    const Case cases[] = {
        {""sv, true},
        {"plain ascii\n"sv, true},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80"sv, true},
        {"\xEF\xBB\xBFwith a byte-order mark"sv, true},
        {"zero\0byte"sv, false},
        {"\0"sv, false},
        {"caf\xE9"sv, false},          // Latin-1
        {"\xC0\xAF"sv, false},         // over-long form
        {"\xED\xA0\x80"sv, false},     // surrogate
        {"\xF4\x90\x80\x80"sv, false}, // beyond U+10FFFF
        {"cut \xE2\x82"sv, false},     // incomplete at the end
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelListing::isText(c.bytes), c.text)
            << testing::PrintToString(std::string(c.bytes));
}

} // namespace
} // namespace Bifold
