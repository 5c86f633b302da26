/*
 * Converts between raw file name bytes and UTF-16 text. Decoding and validation share one strict
 * sequence decoder, which reports a bad sequence as -1 with a length of 1; validation stops there,
 * while decoding escapes that one byte and tries again at the next. Encoding reverses the escapes
 * and writes everything else as UTF-8. Pure ASCII input takes shortcuts that test eight bytes at a
 * time.
 */
#include "FileNameEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Bifold {

namespace {

// Only bytes from 0x80 up fail to decode, so escapes stay within U+DC80 to U+DCFF (0xFF gives
// U+DCFF). Valid UTF-8 never yields a lone surrogate, so an escape cannot be confused with a real
// character.
constexpr char16_t escapeBase = 0xDC00;

// Whether the eight bytes at data are all ASCII. Long runs of text (file contents searched for a
// phrase, files opened as text) are checked a word at a time instead of a byte at a time.
[[nodiscard]] bool isAsciiWord(const char *data) noexcept
{
    constexpr uint64_t highBits = 0x8080808080808080ULL;
    uint64_t word = 0;
    // The copy allows data at any alignment, and byte order is irrelevant because the mask treats
    // all eight bytes alike.
    std::memcpy(&word, data, sizeof word);
    return (word & highBits) == 0;
}

// Decodes one UTF-8 sequence starting at bytes[index]. Returns the code point and sets length,
// or returns -1 when the sequence is invalid (length is then 1: only the lead byte is escaped).
char32_t decodeSequence(std::string_view bytes, size_t index, size_t &length) noexcept
{
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(index);
    const size_t remaining = bytes.size() - index;
    length = 1;
    if (lead < 0x80)
        return lead;

    size_t count = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // both fall through to the failure branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        codePoint = lead & 0x1FU;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        codePoint = lead & 0x0FU;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        codePoint = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return static_cast<char32_t>(-1);
    }
    // A sequence cut off by the end of the input fails here, before the loop could read past it.
    if (remaining < count)
        return static_cast<char32_t>(-1);
    for (size_t i = 1; i < count; ++i) {
        const unsigned char continuation = byteAt(index + i);
        if ((continuation & 0xC0U) != 0x80U)
            return static_cast<char32_t>(-1);
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6U) | (continuation & 0x3FU);
    }
    // The minimum catches overlong forms the lead byte lets through, such as E0 80 80; ED A0 80
    // would give the surrogate U+D800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return static_cast<char32_t>(-1);
    length = count;
    return codePoint;
}

void appendUtf8(QByteArray &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.append(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.append(static_cast<char>(0xC0U | (codePoint >> 6U)));
        out.append(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else if (codePoint < 0x10000) {
        out.append(static_cast<char>(0xE0U | (codePoint >> 12U)));
        out.append(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        out.append(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else {
        out.append(static_cast<char>(0xF0U | (codePoint >> 18U)));
        out.append(static_cast<char>(0x80U | ((codePoint >> 12U) & 0x3FU)));
        out.append(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        out.append(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}

} // namespace

bool isAscii(std::string_view bytes) noexcept
{
    size_t index = 0;
    for (; index + 8 <= bytes.size(); index += 8) {
        if (!isAsciiWord(bytes.data() + index))
            return false;
    }
    for (; index < bytes.size(); ++index) {
        if (static_cast<unsigned char>(bytes[index]) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QStringView text) noexcept
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

bool isValidUtf8(std::string_view bytes) noexcept
{
    size_t index = 0;
    while (index < bytes.size()) {
        // The index always sits at the start of a sequence here, so skipping a word cannot hide a
        // truncated one.
        if (index + 8 <= bytes.size() && isAsciiWord(bytes.data() + index)) {
            index += 8;
            continue;
        }
        size_t length = 1;
        if (decodeSequence(bytes, index, length) == static_cast<char32_t>(-1))
            return false;
        index += length;
    }
    return true;
}

QString decodeFileName(std::string_view bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));

    QString result;
    result.reserve(static_cast<qsizetype>(bytes.size()));
    size_t index = 0;
    while (index < bytes.size()) {
        size_t length = 1;
        const char32_t codePoint = decodeSequence(bytes, index, length);
        // Only one byte is consumed, so E2 82 41 becomes U+DCE2, U+DC82 and "A".
        if (codePoint == static_cast<char32_t>(-1)) {
            result.append(QChar(
                static_cast<char16_t>(escapeBase + static_cast<unsigned char>(bytes[index]))));
        } else if (codePoint >= 0x10000) {
            result.append(QChar(QChar::highSurrogate(codePoint)));
            result.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            result.append(QChar(static_cast<char16_t>(codePoint)));
        }
        index += length;
    }
    return result;
}

QByteArray encodeFileName(QStringView text)
{
    QByteArray result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            // Pairs must be tested before escapes, because a genuine low surrogate can lie in the
            // escape range: U+1F480 is D83D DC80.
            result.append(static_cast<char>(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(result, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            result.append(static_cast<char>(unit - escapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate stands for no byte, so it is replaced by U+FFFD and cannot
            // be recovered.
            appendUtf8(result, QChar::ReplacementCharacter);
        } else {
            appendUtf8(result, unit);
        }
    }
    return result;
}

} // namespace Bifold
