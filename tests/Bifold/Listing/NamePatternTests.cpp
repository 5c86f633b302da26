/*
 * Checks the matching of names against search patterns and selection masks, and of file text
 * against a search text. Tables give the chosen edge cases, and most are run twice, once on
 * decoded text and once on UTF-8 bytes, because both routes must agree. One test holds all three
 * kinds of matching to the same case folding, and the last compares masks with the C library's
 * fnmatch on random input.
 */
#include "Bifold/Listing/ContentSearch.h"
#include "Bifold/Listing/SearchPattern.h"
#include "Bifold/Listing/SelectionMask.h"
#include "TestSupport/TestTree.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>

namespace Bifold {
namespace {

// Shared by the tables below. The strings are UTF-8, and in the case folding test the pattern is a
// plain search text without wildcards.
struct Case
{
    const char *name;
    const char *pattern;
    bool matches;
};

TEST(SearchPattern, Table)
{
    // White space separates alternatives only when a wildcard is present: "*.txt readme" accepts
    // "README" as a whole name but not "README.md". Without one, the trimmed text is sought
    // anywhere in the name, so "annual report" needs its space. A comma separates nothing.
    const Case cases[] = {
        {"anything", "", true},
        {"anything", " \t\n ", true},
        {"notes.txt", " *.TXT ", true},
        {"notes.txt.bak", " *.TXT ", false},
        {"a.md", "*.txt *.md", true},
        {"b.TXT", "*.txt *.md", true},
        {"c.pdf", "*.txt *.md", false},
        {"a.md", "*.txt\t*.md", true},
        {"a.md", "*.txt\n*.md", true},
        {"a.md", "*.txt    *.md", true},
        {"a.md", "*.txt,*.md", false},
        {"notes.TXT.bak", "txt", true},
        {"TXT", "txt", true},
        {"x", "? *.md", true},
        {"xy", "? *.md", false},
        {"read.md", "? *.md", true},
        {"README", "*.txt readme", true},
        {"README.md", "*.txt readme", false},
        {"my annual report.pdf", "annual report", true},
        {"annual-report.pdf", "annual report", false},
        {"Caf\u00C9.txt", "caf\u00E9", true},
        {"Cafe.txt", "caf\u00E9", false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(SearchPattern::matches(name, pattern), c.matches) << c.name << " / " << c.pattern;
        const QByteArray bytes = name.toUtf8();
        EXPECT_EQ(SearchPattern(pattern).matches(std::string_view(bytes.constData(), bytes.size())),
                  c.matches)
            << "encoded: " << c.name << " / " << c.pattern;
    }
}

TEST(SelectionMask, Table)
{
    // A mask covers the whole name, so "a*c" fails on "abcb" and an empty mask fits only an empty
    // name. A letter with its accent counts as one character in either form: "?" takes it, while
    // "e?" can't split it.
    const Case cases[] = {
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "**", true},
        {"*x", "*", true},
        {"abc", "abc*", true},
        {"xxaxxb", "*a*b", true},
        {"abcb", "a*c", false},
        {"abc", "A?C", true},
        {"ac", "a?c", false},
        {"ac", "a**c", true},
        {"ABC.TXT", "*.txt", true},
        {"abc.txt", "*.TXT", true},
        {"\u00E9", "?", true},
        {"e\u0301", "?", true},
        {"\u00E9", "e?", false},
        {"e\u0301", "e?", false},
        {"e\u0301", "\u00E9", true},
        {"\u00E9", "e\u0301", true},
        {"\u00E9", "e", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SelectionMask::matches(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.matches)
            << c.name << " / " << c.pattern;
    }
}

// Names, search texts and contents compare under full case folding, alike in all three.
TEST(CaseFolding, MasksNameSearchAndTextSearchFoldInFull)
{
    // Full folding can change the length: ß becomes "ss" and the ligature ﬁ becomes "fi". So
    // "strasse" finds "Straße", but "strase" with a single s does not.
    const Case cases[] = {
        {"Straße.txt", "strasse", true}, {"STRASSE.txt", "straße", true},
        {"straße.txt", "STRASSE", true}, {"ﬁle.txt", "FILE", true},
        {"File.txt", "ﬁle", true},       {"Strase.txt", "straße", false},
        {"Straße.txt", "strase", false},
    };
    const Testing::TestTree tree;
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString text = QString::fromUtf8(c.pattern);
        const QByteArray bytes = name.toUtf8();
        EXPECT_EQ(SearchPattern::matches(name, text), c.matches) << c.name << " / " << c.pattern;
        EXPECT_EQ(SearchPattern(text).matches(std::string_view(bytes.constData(), bytes.size())),
                  c.matches)
            << "encoded: " << c.name << " / " << c.pattern;
        EXPECT_EQ(SelectionMask::matches(name, u'*' + text + u'*'), c.matches)
            << "mask: " << c.name << " / " << c.pattern;

        // In a file's text, also where a chunk ends inside the match.
        for (const qsizetype before : {0, 3, 5}) {
            // The filler leaves exactly that many bytes of the name before the chunk boundary.
            // With 5, "Straße" is cut between the two bytes of ß, so a search must carry over
            // partial characters as well as partial matches.
            const QByteArray contents =
                QByteArray(qsizetype(ContentSearch::chunkSize) - before, 'x') + bytes + '\n';
            tree.write("text", contents);
            const UniqueFd fd(::open(tree.path("text").constData(), O_RDONLY | O_CLOEXEC));
            ContentSearch content(text);
            EXPECT_EQ(content.contains(fd.get(), contents.size(), {}), c.matches)
                << "text: " << c.name << " / " << c.pattern << " split after " << before;
        }
    }
}

TEST(SelectionMask, AgreesWithCaseFoldingFnmatchOnAsciiNames)
{
    std::mt19937 generator(42);
    // Masks leave out brackets and backslashes, which fnmatch would treat as special. Names may
    // contain * and ?, which are ordinary characters there, and a dash that only a wildcard can
    // match.
    const std::string alphabet = "abAB.x*?";
    const std::string nameAlphabet = "abAB.x*?-";
    // Both bounds are included, so empty names and empty masks occur too.
    std::uniform_int_distribution<size_t> length(0, 7);
    const auto make = [&](const std::string &letters) {
        std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
        std::string text;
        const size_t size = length(generator);
        for (size_t i = 0; i < size; ++i)
            text.push_back(letters[pick(generator)]);
        return text;
    };
    for (int i = 0; i < 4000; ++i) {
        const std::string name = make(nameAlphabet);
        const std::string mask = make(alphabet);
        // fnmatch returns 0 for a match. Without FNM_PERIOD a leading dot is matched by wildcards
        // like any other character, as the masks are expected to do.
        const bool expected = fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        ASSERT_EQ(
            SelectionMask::matches(QString::fromStdString(name), QString::fromStdString(mask)),
            expected)
            << "name '" << name << "' mask '" << mask << "'";
        ASSERT_EQ(
            SelectionMask::Compiled(QString::fromStdString(mask)).matches(std::string_view(name)),
            expected)
            << "encoded name '" << name << "' mask '" << mask << "'";
    }
}

} // namespace
} // namespace Bifold
