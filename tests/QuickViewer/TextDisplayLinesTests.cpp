/*
 * Checks that TextDisplayLines::layout cuts a text into display lines of limited length that can
 * be traced back to their source. A table of small texts is laid out with a limit of four UTF-16
 * units, and a mebibyte without breaks uses the default limit. Both tests then pass source and
 * result to one helper, which finds each line's source characters through textOffset.
 */
#include "QuickViewer/TextDisplayLines.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace Bifold {
namespace {

using namespace Qt::StringLiterals;

// Every display line is the text's own characters from its start, and what lies between two
// display lines in the text is nothing (a cut) or exactly one line break.
void expectMapsBackToTheText(const QString &text, const TextDisplayLines &lines, const char *name)
{
    const QStringList displayed = lines.displayText.split(u'\n');
    // Ends the helper on a mismatch, because the loop asks textOffset about each displayed line
    // and needs a start for it.
    ASSERT_EQ(static_cast<size_t>(displayed.size()), lines.lineStarts.size()) << name;
    for (qsizetype line = 0; line < displayed.size(); ++line) {
        const qsizetype start = lines.textOffset(line, 0);
        const qsizetype end = lines.textOffset(line, displayed[line].size());
        EXPECT_EQ(text.sliced(start, end - start), displayed[line]) << name << " line " << line;
        // After the last line the rest of the text counts as the gap, so characters lost at the
        // end fail as they would between two lines.
        const qsizetype next =
            line + 1 < displayed.size() ? lines.textOffset(line + 1, 0) : text.size();
        const QString between = text.sliced(end, next - end);
        EXPECT_TRUE(between.isEmpty() || between == u"\n" || between == u"\r\n" ||
                    between == u"\r" || between == QChar::ParagraphSeparator ||
                    between == QChar(0xFDD0) || between == QChar(0xFDD1))
            << name << " line " << line;
    }
}

TEST(TextDisplayLines, CutsLongLinesAndTurnsEveryBreakIntoOne)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
    struct Case
    {
        const char *name;
        QString text;
        QString display;
        std::vector<qsizetype> lineStarts;
    };
    // Starts are offsets in the source, so in "a\r\nb" the b starts at 3. A full line before a
    // break adds no empty line: the break after abcd is at 4 and ef starts at 5. A pair that would
    // fall on units 3 and 4 moves down whole, leaving a line of three.
    const Case cases[] = {
        {"empty", u""_s, u""_s, {0}},
        {"shorter than a line", u"abc"_s, u"abc"_s, {0}},
        {"exactly a line", u"abcd"_s, u"abcd"_s, {0}},
        {"one more", u"abcde"_s, u"abcd\ne"_s, {0, 4}},
        {"two lines and a rest", u"abcdefghij"_s, u"abcd\nefgh\nij"_s, {0, 4, 8}},
        {"a full line before its break", u"abcd\nef"_s, u"abcd\nef"_s, {0, 5}},
        {"break kinds",
         u"a\r\nb\rc"_s + QChar::ParagraphSeparator + u"d\ne"_s,
         u"a\nb\nc\nd\ne"_s,
         {0, 3, 5, 7, 9}},
        {"frame characters",
         u"a"_s + QChar(0xFDD0) + u"b"_s + QChar(0xFDD1) + u"c"_s,
         u"a\nb\nc"_s,
         {0, 2, 4}},
        {"line separator stays in its line",
         u"a"_s + QChar::LineSeparator + u"b"_s,
         u"a"_s + QChar::LineSeparator + u"b"_s,
         {0}},
        {"trailing break", u"a\n"_s, u"a\n"_s, {0, 2}},
        {"pair kept whole", u"abc"_s + emoji + u"d"_s, u"abc\n"_s + emoji + u"d"_s, {0, 3}},
        {"pair ending a line", u"ab"_s + emoji + u"cd"_s, u"ab"_s + emoji + u"\ncd"_s, {0, 4}},
    };
    for (const Case &c : cases) {
        const TextDisplayLines lines = TextDisplayLines::layout(c.text, 4);
        EXPECT_EQ(lines.displayText, c.display) << c.name;
        EXPECT_EQ(lines.lineStarts, c.lineStarts) << c.name;
        expectMapsBackToTheText(c.text, lines, c.name);
    }
}

TEST(TextDisplayLines, AMebibyteLineBecomesLinesOfTheStandardLength)
{
    QString text;
    for (int index = 0; index < 1'048'576; ++index)
        text.append(QChar(u'a' + index % 26));
    const TextDisplayLines lines = TextDisplayLines::layout(text);
    // 1,048,576 units in 256 full lines make 4,096 a line. 26 does not divide that, so a line
    // mapped to its neighbour's start would not match.
    EXPECT_EQ(lines.lineStarts.size(), 256U);
    for (const QString &line : lines.displayText.split(u'\n'))
        EXPECT_EQ(line.size(), TextDisplayLines::standardMaximumLength);
    expectMapsBackToTheText(text, lines, "one line");
}

} // namespace
} // namespace Bifold
