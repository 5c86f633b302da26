#include "QuickViewer/XMLEntityRepair.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <optional>

namespace Bifold::XMLEntityRepair {

namespace {

using Position = qsizetype;

// The code point at a position and how many code units it takes. The text comes from a UTF-8
// decoder, so it holds no lone surrogate; one would stand for itself.
struct CodePoint
{
    char32_t value;
    qsizetype length;
};

CodePoint codePointAt(QStringView text, Position position)
{
    const QChar unit = text[position];
    if (unit.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[position + 1]), 2};
    return {unit.unicode(), 1};
}

// Every delimiter looked for below is ASCII, and no unit of a surrogate pair is ASCII, so these
// scans may compare code units where they compare characters.

// The position just after the first `terminator` at or after `from`.
std::optional<Position> endOfTerminator(QStringView text, Position from, QStringView terminator)
{
    const qsizetype found = text.indexOf(terminator, from);
    if (found < 0)
        return std::nullopt;
    return found + terminator.size();
}

bool isDoctypeStart(QStringView text, Position position)
{
    static constexpr std::u16string_view opening = u"<!doctype";
    for (const char16_t expected : opening) {
        if (position >= text.size())
            return false;
        const CodePoint character = codePointAt(text, position);
        if (QChar::toLower(character.value) != expected)
            return false;
        position += character.length;
    }
    if (position == text.size())
        return true;
    const char32_t next = codePointAt(text, position).value;
    return QChar::isSpace(next) || next == u'[' || next == u'>';
}

// From the "<" of a document type declaration, the position just after its closing ">": one
// that stands outside quotes and outside the brackets of the internal subset.
std::optional<Position> doctypeEnd(QStringView text, Position from)
{
    std::optional<QChar> quote;
    int depth = 0;
    for (Position position = from; position < text.size(); ++position) {
        const QChar unit = text[position];
        if (quote) {
            if (unit == *quote)
                quote.reset();
            continue;
        }
        switch (unit.unicode()) {
        case u'"':
        case u'\'':
            quote = unit;
            break;
        case u'[':
            ++depth;
            break;
        case u']':
            depth = depth > 0 ? depth - 1 : 0;
            break;
        case u'>':
            if (depth == 0)
                return position + 1;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// From a "<", the position just after the comment, CDATA section, processing instruction or
// document type declaration that begins there. The terminator is looked for from the "<"
// itself, so "<!-->" is a whole comment.
std::optional<Position> specialRegionEnd(QStringView text, Position from)
{
    struct Region
    {
        QStringView opening;
        QStringView terminator;
    };
    static constexpr std::array regions{
        Region{u"<!--", u"-->"},
        Region{u"<![CDATA[", u"]]>"},
        Region{u"<?", u"?>"},
    };
    const QStringView rest = text.sliced(from);
    for (const Region &region : regions) {
        if (rest.startsWith(region.opening))
            return endOfTerminator(text, from, region.terminator);
    }
    if (isDoctypeStart(text, from))
        return doctypeEnd(text, from);
    return std::nullopt;
}

bool isAllowedXMLCharacter(std::uint32_t value)
{
    return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
}

std::optional<int> digitValue(QChar unit, int base)
{
    const char16_t c = unit.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return std::nullopt;
}

// From the "#" after an "&", the position just after the ";" of a character reference to a
// character that XML allows.
std::optional<Position> numericReferenceEnd(QStringView text, Position hash)
{
    Position position = hash + 1;
    if (position == text.size())
        return std::nullopt;
    int base = 10;
    if (text[position] == u'x' || text[position] == u'X') {
        base = 16;
        ++position;
        if (position == text.size())
            return std::nullopt;
    }
    const Position digitsStart = position;
    std::uint64_t value = 0;
    bool fits = true;
    while (position < text.size()) {
        const std::optional<int> digit = digitValue(text[position], base);
        if (!digit)
            break;
        // Past 32 bits the run is still read to its end, but its value no longer matters.
        if (fits) {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*digit);
            fits = value <= UINT32_MAX;
        }
        ++position;
    }
    if (position == text.size() || position == digitsStart || text[position] != u';')
        return std::nullopt;
    if (!fits || !isAllowedXMLCharacter(static_cast<std::uint32_t>(value)))
        return std::nullopt;
    return position + 1;
}

bool isNameStart(char32_t c)
{
    return c == u'_' || c == u':' || QChar::isLetter(c);
}

bool isNameCharacter(char32_t c)
{
    return isNameStart(c) || QChar::isNumber(c) || c == u'-' || c == u'.';
}

// From just after an "&", the position just after the ";" of a reference to one of the
// entities every XML document knows.
std::optional<Position> predefinedReferenceEnd(QStringView text, Position nameStart)
{
    Position position = nameStart;
    CodePoint character = codePointAt(text, position);
    if (!isNameStart(character.value))
        return std::nullopt;
    do {
        position += character.length;
        if (position == text.size())
            return std::nullopt;
        character = codePointAt(text, position);
    } while (isNameCharacter(character.value));
    if (character.value != u';')
        return std::nullopt;
    const QStringView name = text.sliced(nameStart, position - nameStart);
    static constexpr std::array<QStringView, 5> predefined{u"amp", u"lt", u"gt", u"quot", u"apos"};
    for (const QStringView known : predefined) {
        if (name == known)
            return position + 1;
    }
    return std::nullopt;
}

} // namespace

QString repair(QStringView text)
{
    QString output;
    // The output is at least as long as the input; escapes grow it from there.
    output.reserve(text.size());
    Position position = 0;
    while (position < text.size()) {
        // Everything up to the next "<" or "&" is copied as one slice.
        Position next = position;
        while (next < text.size() && text[next] != u'<' && text[next] != u'&')
            ++next;
        output.append(text.sliced(position, next - position));
        position = next;
        if (position == text.size())
            break;

        if (text[position] == u'<') {
            if (const std::optional<Position> end = specialRegionEnd(text, position)) {
                output.append(text.sliced(position, *end - position));
                position = *end;
            } else {
                output.append(u'<');
                ++position;
            }
            continue;
        }

        const Position after = position + 1;
        std::optional<Position> end;
        if (after < text.size())
            end = text[after] == u'#' ? numericReferenceEnd(text, after)
                                      : predefinedReferenceEnd(text, after);
        if (end) {
            output.append(text.sliced(position, *end - position));
            position = *end;
        } else {
            output.append(u"&amp;");
            position = after;
        }
    }
    return output;
}

} // namespace Bifold::XMLEntityRepair
