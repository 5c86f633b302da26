/*
 * Checks that file names survive the way from bytes to QString and back, even when the bytes are
 * not valid UTF-8. Tests with fixed examples pin the decoded characters, and others compare only
 * the bytes after a full round trip. The validity and ASCII checks are tested on their own at many
 * lengths and positions.
 */
#include "Bifold/Support/FileNameEncoding.h"

#include <gtest/gtest.h>

#include <random>

namespace Bifold {
namespace {

// The view borrows the array's memory and takes its stored length, so the array must outlive it.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

TEST(FileNameEncoding, InvalidBytesRoundTripThroughEscapes)
{
    const QByteArray bytes("\x66\xE9\x6F", 3);
    const QString decoded = decodeFileName(view(bytes));
    ASSERT_EQ(decoded.size(), 3);
    EXPECT_EQ(decoded[0], u'f');
    // An invalid byte becomes a single code unit, 0xDC00 plus the byte: 0xE9 gives 0xDCE9. Valid
    // UTF-8 never decodes to such a lone low surrogate, so encoding can tell it from real text.
    EXPECT_EQ(decoded[1].unicode(), 0xDCE9);
    EXPECT_EQ(decoded[2], u'o');
    EXPECT_EQ(encodeFileName(decoded), bytes);
}

TEST(FileNameEncoding, ValidTextDecodesToItsCharacters)
{
    struct Case
    {
        const char *bytes;
        QString text;
    };
    // The rows cover sequences of one to four bytes. The four-byte one becomes a surrogate pair in
    // the QString, which must be encoded as one character and not taken for escaped bytes.
    const Case cases[] = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {"caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        {"\xE2\x82\xAC", QStringLiteral("\u20AC")},
        {"\xF0\x9F\x98\x80", QString::fromUcs4(U"\U0001F600")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodeFileName(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(encodeFileName(c.text), QByteArray(c.bytes)) << c.bytes;
    }
}

TEST(FileNameEncoding, MalformedSequencesAreEscapedBytewise)
{
    // Overlong, surrogate, truncated, beyond U+10FFFF and a lone continuation byte.
    const char *cases[] = {"\xC0\xAF", "\xED\xA0\x80", "ab\xE2\x82", "\xF4\x90\x80\x80", "\x80x"};
    for (const char *bytes : cases) {
        const QByteArray original(bytes);
        EXPECT_FALSE(isValidUtf8(view(original))) << bytes;
        EXPECT_EQ(encodeFileName(decodeFileName(view(original))), original) << bytes;
    }
}

TEST(FileNameEncoding, OneNonAsciiByteIsNoticedAnywhereInALongRun)
{
    // Runs long enough to be checked several bytes at a time, with the odd byte at every offset,
    // including the tail that is shorter than a whole step.
    for (qsizetype size : {1, 7, 8, 9, 16, 23, 40}) {
        const QByteArray plain(size, 'a');
        EXPECT_TRUE(isAscii(view(plain))) << size;
        EXPECT_TRUE(isValidUtf8(view(plain))) << size;
        for (qsizetype at = 0; at < size; ++at) {
            QByteArray odd = plain;
            // 0xE9 announces a three-byte sequence, but an 'a' or the end follows, so it is
            // invalid at every position.
            odd[at] = '\xE9';
            EXPECT_FALSE(isAscii(view(odd))) << size << ' ' << at;
            EXPECT_FALSE(isValidUtf8(view(odd))) << size << ' ' << at;
            QByteArray accented = plain;
            // One byte is replaced by a two-byte character, so with size 8 and position 7 it fills
            // bytes 7 and 8 and crosses an eight-byte step.
            accented.replace(at, 1, "\xC3\xA9");
            EXPECT_TRUE(isValidUtf8(view(accented))) << size << ' ' << at;
        }
    }
}

TEST(FileNameEncoding, RandomByteStringsRoundTrip)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 generator(7);
    // Starts at 1 because a file name cannot contain a zero byte.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(1, 24);
    for (int i = 0; i < 5000; ++i) {
        QByteArray bytes;
        const int size = length(generator);
        for (int j = 0; j < size; ++j)
            bytes.append(static_cast<char>(byte(generator)));
        ASSERT_EQ(encodeFileName(decodeFileName(view(bytes))), bytes)
            << bytes.toHex().toStdString();
    }
}

} // namespace
} // namespace Bifold
