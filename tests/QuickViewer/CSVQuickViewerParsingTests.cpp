/*
 * Checks a CSV parser as a pure function from a text and a truncation flag to columns with widths
 * and rows of cells. Tables of cases give the input beside the expected result, which a helper
 * turns into full records with ids so that whole results are compared at once. Separate tests
 * cover how characters count towards a width and how the parser copes with a very large header.
 * The printers at the top make a failed comparison readable.
 */
#include "QuickViewer/CSVQuickViewerParsing.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

// The test library finds these printers by argument-dependent lookup, so they must stand in the
// namespace of the types and not in the unnamed one below. A column prints as 0:"name"@88.
void PrintTo(const CSVColumn &column, std::ostream *out)
{
    *out << column.id << ":\"" << column.title.toStdString() << "\"@" << column.width;
}

// Cells are joined with a bar, so a row of two prints as 1:[a|b], and a comma inside a cell can't
// be taken for a separator.
void PrintTo(const CSVRow &row, std::ostream *out)
{
    *out << row.id << ":[" << row.cells.join(u'|').toStdString() << "]";
}

// The lists go through the library's container printer, which calls the two printers above for
// their elements.
void PrintTo(const CSVQuickViewerContents &contents, std::ostream *out)
{
    *out << (contents.isTruncated ? "truncated " : "") << testing::PrintToString(contents.columns)
         << " " << testing::PrintToString(contents.rows);
}

namespace {

struct Case
{
    const char *behaviour;
    QString text;
    // Both handed to the parser and expected back in its result.
    bool isTruncated = false;
    // Each column's title and width.
    QList<std::pair<QString, double>> columns;
    // Cells of the records after the header, each row with just the cells it was written with.
    QList<QList<QString>> rows;
};

// Expands a case's columns and rows into the records the parser gives, ids counted from 0.
CSVQuickViewerContents expected(const Case &c)
{
    CSVQuickViewerContents result;
    result.isTruncated = c.isTruncated;
    // The size is read before the append, so it is the index of the new column and serves as its
    // id.
    for (const auto &[title, width] : c.columns)
        result.columns.append(CSVColumn{
            .id = static_cast<int>(result.columns.size()), .title = title, .width = width});
    for (const QList<QString> &cells : c.rows)
        result.rows.append(CSVRow{.id = static_cast<int>(result.rows.size()), .cells = cells});
    return result;
}

// The delimiter is chosen from the first line outside quotes: a comma if there is one, otherwise
// the more frequent of semicolon and tab, the semicolon on a tie, and a comma when none is found.
// So a;b,c;d splits at its single comma in spite of two semicolons.
TEST(CSVQuickViewerParsing, ReadsTablesAsTheyAreWritten)
{
    // A width is 10 for each unit of the column's longest field plus 32, at least 88 and at most
    // 432, which is 40 units. "hello world" has 11 units and gives 142, while "a" would give 42
    // and is raised to 88. In the case with a quote inside the first field, the scan takes the
    // quote as opening, passes the comma and the line break, and finds the semicolon after the
    // second quote; the parser then reads both quotes as characters and splits at the semicolon.
    const Case cases[] = {
        {"empty text", u""_s, false, {}, {}},
        {"a byte-order mark alone", u"\uFEFF"_s, false, {}, {}},
        {"a byte-order mark is dropped once",
         u"\uFEFFa,\uFEFFb"_s,
         false,
         {{u"a"_s, 88}, {u"\uFEFFb"_s, 88}},
         {}},
        {"one line without delimiters", u"hello world"_s, false, {{u"hello world"_s, 142}}, {}},
        {"a header alone", u"a,b,c\n"_s, false, {{u"a"_s, 88}, {u"b"_s, 88}, {u"c"_s, 88}}, {}},
        {"a comma wins over semicolons",
         u"a;b,c;d\n1;2,3"_s,
         false,
         {{u"a;b"_s, 88}, {u"c;d"_s, 88}},
         {{u"1;2"_s, u"3"_s}}},
        {"a semicolon wins a tie with a tab",
         u"a;b\tc\n1;2\t3"_s,
         false,
         {{u"a"_s, 88}, {u"b\tc"_s, 88}},
         {{u"1"_s, u"2\t3"_s}}},
        {"more tabs than semicolons choose the tab",
         u"a\tb\tc;d"_s,
         false,
         {{u"a"_s, 88}, {u"b"_s, 88}, {u"c;d"_s, 88}},
         {}},
        {"no delimiter at all reads commas",
         u"a b\nc,d"_s,
         false,
         {{u"a b"_s, 88}, {u""_s, 88}},
         {{u"c"_s, u"d"_s}}},
        {"a quoted comma is not counted",
         u"\"x,y\";z\n1;2"_s,
         false,
         {{u"x,y"_s, 88}, {u"z"_s, 88}},
         {{u"1"_s, u"2"_s}}},
        {"delimiters after the first line are not counted",
         u"a;b\nc,d,e,f"_s,
         false,
         {{u"a"_s, 102}, {u"b"_s, 88}},
         {{u"c,d,e,f"_s}}},
        {"a quote inside the first line's field hides delimiters from the scan only",
         u"a\"b,c\nd\"e;f"_s,
         false,
         {{u"a\"b,c"_s, 88}, {u""_s, 88}},
         {{u"d\"e"_s, u"f"_s}}},
        {"doubled quotes inside quotes",
         u"h\n\"say \"\"hi\"\"\""_s,
         false,
         {{u"h"_s, 112}},
         {{u"say \"hi\""_s}}},
        {"a quoted line break is one space",
         u"h,i\n\"one\ntwo\",x"_s,
         false,
         {{u"h"_s, 102}, {u"i"_s, 88}},
         {{u"one two"_s, u"x"_s}}},
        {"a run of breaks is one space, breaks at the ends vanish",
         u"h,i\n\"a\r\n\r\nb\",\"\nmid\r\n\""_s,
         false,
         {{u"h"_s, 88}, {u"i"_s, 88}},
         {{u"a b"_s, u"mid"_s}}},
        {"a quote inside an unquoted field is a character",
         u"h\nab\"c"_s,
         false,
         {{u"h"_s, 88}},
         {{u"ab\"c"_s}}},
        {"text after a closing quote joins the field",
         u"h\n\"quoted\"tail"_s,
         false,
         {{u"h"_s, 132}},
         {{u"quotedtail"_s}}},
        {"quoted, plain and stray quotes mixed",
         u"\"a\"b\"c\",d"_s,
         false,
         {{u"ab\"c\""_s, 88}, {u"d"_s, 88}},
         {}},
        {"an empty quoted field",
         u"a,\"\"\n\"\",b"_s,
         false,
         {{u"a"_s, 88}, {u""_s, 88}},
         {{u""_s, u"b"_s}}},
        {"a quote left open keeps the rest",
         u"h,i\n1,\"open,rest\nmore"_s,
         false,
         {{u"h"_s, 88}, {u"i"_s, 172}},
         {{u"1"_s, u"open,rest more"_s}}},
        {"CR LF, CR and LF each end one record",
         u"h\r\n1\r2\n3\r\n"_s,
         false,
         {{u"h"_s, 88}},
         {{u"1"_s}, {u"2"_s}, {u"3"_s}}},
        {"a trailing line end adds no row", u"h\n1\n"_s, false, {{u"h"_s, 88}}, {{u"1"_s}}},
        {"an empty line is a row of one empty cell",
         u"h\n\n1"_s,
         false,
         {{u"h"_s, 88}},
         {{u""_s}, {u"1"_s}}},
        {"longer rows add untitled columns, shorter ones stay short",
         u"a,b\n1,2,3\n4"_s,
         false,
         {{u"a"_s, 88}, {u"b"_s, 88}, {u""_s, 88}},
         {{u"1"_s, u"2"_s, u"3"_s}, {u"4"_s}}},
        {"a truncated text drops its last record", u"h\n1\n2"_s, true, {{u"h"_s, 88}}, {{u"1"_s}}},
        {"the last record goes even when the cut fell at a line end",
         u"h\n1\n2\n"_s,
         true,
         {{u"h"_s, 88}},
         {{u"1"_s}}},
        {"a truncated single record stays as the header", u"only"_s, true, {{u"only"_s, 88}}, {}},
        {"a quote left open in a truncated header stays the header",
         u"\"a,b\nc,d\ne"_s,
         true,
         {{u"a,b c,d e"_s, 122}},
         {}},
        {"the header counts towards a width",
         u"abcdefghij\n1"_s,
         false,
         {{u"abcdefghij"_s, 132}},
         {{u"1"_s}}},
        {"a field counts towards its column only",
         u"a,b\nabcdefghijklmnopqrst,x"_s,
         false,
         {{u"a"_s, 232}, {u"b"_s, 88}},
         {{u"abcdefghijklmnopqrst"_s, u"x"_s}}},
        {"widths stop at 40 units",
         u"h\n"_s + QString(50, u'x'),
         false,
         {{u"h"_s, 432}},
         {{QString(50, u'x')}}},
        {"a later, wider field widens its column",
         u"abcdefghij\nabcdefghijk\n\u65E5\u672C\u65E5\u672C\u65E5\u672C"_s,
         false,
         {{u"abcdefghij"_s, 152}},
         {{u"abcdefghijk"_s}, {u"\u65E5\u672C\u65E5\u672C\u65E5\u672C"_s}}},
        {"a folded break counts as one unit",
         u"h\n\"abcd\nefgh\""_s,
         false,
         {{u"h"_s, 122}},
         {{u"abcd efgh"_s}}},
    };
    for (const Case &c : cases) {
        // The cases share one assertion, so a failure needs this text to tell which of them it
        // was.
        SCOPED_TRACE(c.behaviour);
        // Compares ids, widths and the flag along with the text, so a change to the width rule
        // shows up in many cases.
        EXPECT_EQ(CSVQuickViewerParsing::contents(c.text, c.isTruncated), expected(c));
    }
}

// Characters up to Latin-1 count one unit and others two, counted by what a reader sees as one
// character and not by code point. An emoji with a skin tone and four letters is 2 + 4 = 6 units,
// so 92.
TEST(CSVQuickViewerParsing, WidthsCountWideCharactersTwice)
{
    struct WidthCase
    {
        const char *behaviour;
        QString field;
        double width;
    };
    // Several fields come to six units, the fewest that rise above the minimum: 6 * 10 + 32 = 92.
    // Three wide characters counted once each would stay at 88 and be noticed.
    const WidthCase cases[] = {
        {"ten Latin letters", u"abcdefghij"_s, 132},
        {"five units", u"abcde"_s, 88},
        {"Latin-1 letters count one", u"\u00E9\u00E8\u00E0\u00FC\u00F1\u00E7"_s, 92},
        {"two CJK characters are four units", u"\u65E5\u672Cabcd"_s, 112},
        {"a combining sequence is one wide character", u"e\u0301e\u0301e\u0301"_s, 92},
        {"an emoji is two units", u"\U0001F600\U0001F600\U0001F600"_s, 92},
        {"an emoji with a skin tone is one character", u"\U0001F44D\U0001F3FDabcd"_s, 92},
        {"the euro sign and Greek are wide", u"\u20AC\u03B1\u03B2"_s, 92},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.behaviour);
        // A field without delimiters or line ends is a header of one column, so its width depends
        // on nothing else.
        const CSVQuickViewerContents table = CSVQuickViewerParsing::contents(c.field, false);
        ASSERT_EQ(table.columns.size(), 1);
        EXPECT_EQ(table.columns.first().width, c.width);
    }
}

// The input is a single truncated record. It stays because the header is exempt from the rule that
// a truncated text loses its last record.
TEST(CSVQuickViewerParsing, OneMebibyteOfCommasIsOneHeaderOfEmptyColumns)
{
    const CSVQuickViewerContents table =
        CSVQuickViewerParsing::contents(QString(qsizetype{1024} * 1024, u','), true);
    // Every comma separates two fields, so there is one column more than there are commas.
    ASSERT_EQ(table.columns.size(), 1024 * 1024 + 1);
    EXPECT_TRUE(table.rows.isEmpty());
    EXPECT_TRUE(table.isTruncated);
    for (const CSVColumn &column : table.columns) {
        if (!column.title.isEmpty() || column.width != 88) {
            ADD_FAILURE() << "column " << column.id;
            // Stops at the first wrong column, as a fault common to all would otherwise report
            // over a million failures.
            break;
        }
    }
    // Ids start at 0, so the last one equals the number of commas.
    EXPECT_EQ(table.columns.last().id, 1024 * 1024);
}

} // namespace
} // namespace Bifold
