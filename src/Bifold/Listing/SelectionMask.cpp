#include "SelectionMask.h"

#include "Bifold/Support/CaseFolding.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <QTextBoundaryFinder>

namespace Bifold {

namespace {

constexpr char asciiFold(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The one matcher, written over an accessor so that the ASCII and the general sequence share
// it. An iterative glob with one backtrack point: the position after the last "*" seen.
template <typename IsStar, typename IsQuestion, typename Equal>
bool globMatch(size_t nameLength, size_t patternLength, IsStar &&isStar, IsQuestion &&isQuestion,
               Equal &&equal)
{
    size_t p = 0;
    size_t n = 0;
    bool starSeen = false;
    size_t starPosition = 0;
    size_t starMark = 0;
    while (n < nameLength) {
        if (p < patternLength && isStar(p)) {
            starSeen = true;
            starPosition = p;
            starMark = n;
            ++p;
        } else if (p < patternLength && (isQuestion(p) || equal(p, n))) {
            ++p;
            ++n;
        } else {
            if (!starSeen)
                return false;
            ++starMark;
            n = starMark;
            p = starPosition + 1;
        }
    }
    while (p < patternLength && isStar(p))
        ++p;
    return p == patternLength;
}

char asciiAt(std::string_view text, size_t index)
{
    return text[index];
}

char asciiAt(QStringView text, size_t index)
{
    return static_cast<char>(text[static_cast<qsizetype>(index)].unicode());
}

// The matcher over an ASCII name, given as bytes or as UTF-16 code units, against an already
// folded ASCII pattern; nothing is allocated.
template <typename Name> bool matchAscii(const Name &name, std::string_view foldedPattern)
{
    return globMatch(
        static_cast<size_t>(name.size()), foldedPattern.size(),
        [&](size_t p) { return foldedPattern[p] == '*'; },
        [&](size_t p) { return foldedPattern[p] == '?'; },
        [&](size_t p, size_t n) { return foldedPattern[p] == asciiFold(asciiAt(name, n)); });
}

} // namespace

std::vector<QString> SelectionMask::foldedCharacters(QStringView text)
{
    const QString folded = foldedComposed(text);
    std::vector<QString> characters;
    characters.reserve(static_cast<size_t>(folded.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, folded);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            characters.push_back(folded.mid(start, end - start));
        start = end;
    }
    return characters;
}

bool SelectionMask::match(const std::vector<QString> &name, const std::vector<QString> &pattern)
{
    return globMatch(
        name.size(), pattern.size(), [&](size_t p) { return pattern[p] == u"*"; },
        [&](size_t p) { return pattern[p] == u"?"; },
        [&](size_t p, size_t n) { return pattern[p] == name[n]; });
}

bool SelectionMask::matches(const QString &name, const QString &pattern)
{
    return Compiled(pattern).matches(QStringView(name));
}

SelectionMask::Compiled::Compiled(QStringView pattern)
{
    // A carriage return followed by a line feed is one user-perceived character, so text that
    // holds one takes the general path.
    m_isAscii = isAscii(pattern) && !pattern.contains(u'\r');
    if (m_isAscii) {
        m_asciiFolded.reserve(static_cast<size_t>(pattern.size()));
        for (const QChar c : pattern)
            m_asciiFolded.push_back(asciiFold(static_cast<char>(c.unicode())));
    }
    m_characters = foldedCharacters(pattern);
}

bool SelectionMask::Compiled::matches(QStringView name) const
{
    if (m_isAscii && isAscii(name) && !name.contains(u'\r')) {
        return matchAscii(name, m_asciiFolded);
    }
    return match(foldedCharacters(name), m_characters);
}

bool SelectionMask::Compiled::matches(std::string_view encodedName) const
{
    if (m_isAscii && isAscii(encodedName) && encodedName.find('\r') == std::string_view::npos)
        return matchAscii(encodedName, m_asciiFolded);
    return matches(QStringView(decodeFileName(encodedName)));
}

} // namespace Bifold
