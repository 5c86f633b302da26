/*
 * Sorts a pattern into one of three kinds once, at construction, then tests names by that kind.
 * The constructor fills only the fields its kind needs, and both member tests switch on the kind
 * before reading them. Encoded names take a byte-only path where they are ASCII and are otherwise
 * decoded and handed to the QStringView test.
 */
#include "SearchPattern.h"

#include "Bifold/Support/CaseFolding.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <algorithm>

namespace Bifold {

namespace {

constexpr char asciiFold(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Case-insensitive substring test of ASCII bytes against an already folded ASCII needle.
bool containsAscii(std::string_view haystack, std::string_view foldedNeedle) noexcept
{
    if (foldedNeedle.size() > haystack.size())
        return false;
    // The search yields the matched range, empty when nothing is found. Only the haystack is
    // folded here, so a needle with capitals would never match.
    return !std::ranges::search(haystack, foldedNeedle, [](char a, char b) {
                return asciiFold(a) == b;
            }).empty();
}

} // namespace

bool SearchPattern::matches(const QString &name, const QString &pattern)
{
    // Prepares the pattern anew on each call; a loop over many names should keep one SearchPattern
    // instead.
    return SearchPattern(pattern).matches(QStringView(name));
}

SearchPattern::SearchPattern(QStringView pattern)
{
    const QStringView trimmed = pattern.trimmed();
    if (trimmed.isEmpty()) {
        m_kind = Kind::everything;
        return;
    }
    if (trimmed.contains(u'*') || trimmed.contains(u'?')) {
        m_kind = Kind::masks;
        qsizetype start = -1;
        // Runs one step past the end so that the last mask is closed too. For "*.c  a?" the masks
        // are cut at 0 to 3 and 5 to 7, and the double space adds no empty mask.
        for (qsizetype i = 0; i <= trimmed.size(); ++i) {
            const bool separator = i == trimmed.size() || trimmed[i].isSpace();
            if (separator && start >= 0) {
                m_masks.emplace_back(trimmed.mid(start, i - start));
                start = -1;
            } else if (!separator && start < 0) {
                start = i;
            }
        }
        return;
    }
    m_kind = Kind::substring;
    m_foldedNeedle = foldedComposed(trimmed);
    // An ASCII name folds only to ASCII, so a folded needle outside ASCII never occurs in one;
    // one inside ASCII ("ß" folds to "ss") is matched against the name's bytes.
    m_needleIsAscii = isAscii(QStringView(m_foldedNeedle));
    if (m_needleIsAscii) {
        for (const QChar c : std::as_const(m_foldedNeedle))
            m_asciiNeedle.push_back(static_cast<char>(c.unicode()));
    }
}

bool SearchPattern::matches(QStringView name) const
{
    switch (m_kind) {
    case Kind::everything:
        return true;
    case Kind::masks:
        return std::ranges::any_of(
            m_masks, [&](const SelectionMask::Compiled &mask) { return mask.matches(name); });
    case Kind::substring:
        // The name needs the same folding as the needle, or equal text could differ in form.
        return foldedComposed(name).contains(m_foldedNeedle);
    }
    return false;
}

bool SearchPattern::matches(std::string_view encodedName) const
{
    switch (m_kind) {
    case Kind::everything:
        return true;
    case Kind::masks:
        return std::ranges::any_of(m_masks, [&](const SelectionMask::Compiled &mask) {
            return mask.matches(encodedName);
        });
    case Kind::substring:
        if (isAscii(encodedName))
            return m_needleIsAscii && containsAscii(encodedName, m_asciiNeedle);
        return matches(QStringView(decodeFileName(encodedName)));
    }
    return false;
}

} // namespace Bifold
