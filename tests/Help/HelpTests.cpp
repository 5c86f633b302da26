/*
 * Checks the help text parser on small literal documents, then checks the help that ships with the
 * program. The parser tests hand text to HelpDocument::sections and compare the whole list of
 * sections, so a lost, extra or reordered entry fails the case. The later tests read the shared
 * list from Help::sections, which needs its bundled resource to be found, and look at rules over
 * its content instead of an exact text.
 */
#include "Help/Help.h"

#include "Help/HelpBundle.h"
#include "Help/HelpDocument.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace Bifold {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of HelpSection and outside the unnamed one below. Without it a failed comparison would not show
// titles and entries in readable form.
void PrintTo(const HelpSection &section, std::ostream *out)
{
    *out << '"' << section.title.toStdString() << "\" {";
    for (const HelpEntry &entry : section.entries)
        *out << " [" << entry.shortcut.toStdString() << " | " << entry.summary.toStdString() << ']';
    *out << " }";
}

namespace {

struct Case
{
    const char *name;
    // Null-terminated UTF-16, because the QStringView made from it finds its length by searching
    // for the terminator.
    const char16_t *text;
    QList<HelpSection> expected;
};

TEST(HelpDocument, ReadsSectionsAndEntries)
{
    // Each expected list is the complete result, in document order. For the untitled section line,
    // One closes with A, B then waits without a section, and Two starts with B ahead of its own C.
    const QList<Case> cases = {
        {"empty document", u"", {}},
        {"entries without any section line", u"- A — a\n- B — b\n", {}},
        {"a section without entries", u"## Only", {{u"Only"_qs, {}}}},
        {"entries above the first section lead it",
         u"# Title\n- A — early\n## One\n- B — own\n",
         {{u"One"_qs, {{u"A"_qs, u"early"_qs}, {u"B"_qs, u"own"_qs}}}}},
        {"deeper headings and ## without a space are not section lines",
         u"## One\n- A — a\n### Deeper\n##Two\n- B — b\n",
         {{u"One"_qs, {{u"A"_qs, u"a"_qs}, {u"B"_qs, u"b"_qs}}}}},
        {"later em dashes belong to the summary",
         u"## S\n- Ctrl+Q — view — in the other panel\n",
         {{u"S"_qs, {{u"Ctrl+Q"_qs, u"view — in the other panel"_qs}}}}},
        {"lines without an em dash or with an empty part yield nothing",
         u"## S\n- no dash here\n- — summary only\n- Keys —\n- Keys —  \t\n",
         {{u"S"_qs, {}}}},
        {"other list markers, indented items and prose are skipped",
         u"## S\n* A — a\n+ B — b\n - C — c\n\t- D — d\n-E — e\nProse — text\n",
         {{u"S"_qs, {}}}},
        {"an untitled section line closes the one before; its entries join the next",
         u"## One\n- A — a\n##   \n- B — b\n## Two\n- C — c\n",
         {{u"One"_qs, {{u"A"_qs, u"a"_qs}}},
          {u"Two"_qs, {{u"B"_qs, u"b"_qs}, {u"C"_qs, u"c"_qs}}}}},
        {"entries with no titled section after them are dropped",
         u"## One\n- A — a\n## \n- B — b\n",
         {{u"One"_qs, {{u"A"_qs, u"a"_qs}}}}},
        {"repeated titles and shortcuts stay",
         u"## S\n- A — a\n- A — again\n## S\n",
         {{u"S"_qs, {{u"A"_qs, u"a"_qs}, {u"A"_qs, u"again"_qs}}}, {u"S"_qs, {}}}},
        {"tabs and space separators are trimmed, other characters stay",
         u"## \t\u00a0Keys\u2003\n- \u2002F5\t— \u00a0Copy\r \u0007\n",
         {{u"Keys"_qs, {{u"F5"_qs, u"Copy\r \u0007"_qs}}}}},
        {"a carriage return at the very end stays",
         u"## S\n- A — a\r",
         {{u"S"_qs, {{u"A"_qs, u"a\r"_qs}}}}},
    };
    for (const Case &c : cases) {
        // The case name is streamed because all cases share this one line, and EXPECT lets the
        // remaining cases run after a failure.
        EXPECT_EQ(HelpDocument::sections(QStringView(c.text)), c.expected) << c.name;
    }
}

TEST(HelpDocument, ReadsCarriageReturnLineFeedLikeLineFeed)
{
    const QString text = u"# Bifold\n\n## Panels\n- Tab — Other panel\n- Space — Mark\n"
                         u"\n## Windows\n- Ctrl+, — Settings\n"_qs;
    QString crlf = text;
    // Built from the same text, so the two documents differ in nothing but their line breaks.
    crlf.replace(u'\n', u"\r\n"_qs);
    const QList<HelpSection> sections = HelpDocument::sections(text);
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].entries.size(), 2);
    EXPECT_EQ(HelpDocument::sections(crlf), sections);
    // Only one carriage return belongs to the line break.
    EXPECT_EQ(HelpDocument::sections(u"## S\n- A — a\r\r\n"_qs).value(0).entries.value(0).summary,
              u"a\r"_qs);
}

TEST(Help, ShipsTheLinuxKeysOfTheProgram)
{
    const QList<HelpSection> &sections = Help::sections();
    // Compares addresses, not contents: repeated calls have to return the same list object.
    EXPECT_EQ(&Help::sections(), &sections);
    ASSERT_FALSE(sections.isEmpty());

    QSet<QString> titles;
    QSet<QString> shortcuts;
    for (const HelpSection &section : sections) {
        EXPECT_FALSE(titles.contains(section.title)) << section.title.toStdString();
        titles.insert(section.title);
        // Made anew for each section, so a shortcut may appear in two sections but not twice in
        // one.
        QSet<QString> inSection;
        for (const HelpEntry &entry : section.entries) {
            EXPECT_FALSE(inSection.contains(entry.shortcut)) << entry.shortcut.toStdString();
            inSection.insert(entry.shortcut);
            shortcuts.insert(entry.shortcut);
            // These are case-sensitive substring checks on shortcut and summary alike. A summary
            // with the word "Options" would fail because of "Option", while "options" would pass.
            for (const QString &foreign :
                 {u"⌘"_qs, u"⌥"_qs, u"Cmd"_qs, u"Command"_qs, u"Option"_qs})
                EXPECT_FALSE(entry.shortcut.contains(foreign) || entry.summary.contains(foreign))
                    << entry.shortcut.toStdString();
        }
    }
    // Every window key, the function keys with their shifted forms, Return and Settings.
    const QStringList expected = {
        u"Tab"_qs,          u"Backspace"_qs, u"Space"_qs,        u"Insert"_qs,       u"Ctrl+A"_qs,
        u"Ctrl+Shift+A"_qs, u"Keypad *"_qs,  u"Ctrl+Shift+I"_qs, u"Keypad +"_qs,     u"Keypad -"_qs,
        u"Shift+F6"_qs,     u"Shift+F4"_qs,  u"Shift+F7"_qs,     u"Ctrl+F"_qs,       u"Ctrl+F1"_qs,
        u"Ctrl+F2"_qs,      u"Ctrl+Q"_qs,    u"Escape"_qs,       u"Ctrl+Shift+O"_qs, u"F3"_qs,
        u"F4"_qs,           u"F5"_qs,        u"F6"_qs,           u"F7"_qs,           u"F8"_qs,
        u"Return"_qs,       u"Ctrl+,"_qs};
    // The check goes one way: the help may list further shortcuts. Matching is on the whole
    // string, so "Shift+F6" does not stand in for "F6".
    for (const QString &shortcut : expected)
        EXPECT_TRUE(shortcuts.contains(shortcut)) << shortcut.toStdString();
}

TEST(Help, FindsItsBundleFromItsOwnModule)
{
    // The leading ":/" is Qt's resource prefix, so the bundle is compiled in and does not depend
    // on the working directory.
    EXPECT_EQ(helpBundle().path(), u":/HelpPackage_Help.bundle"_qs);
    EXPECT_TRUE(helpBundle().resourcePath(u"README", u"md").has_value());
    EXPECT_FALSE(helpBundle().resourcePath(u"Missing", u"md").has_value());
}

} // namespace
} // namespace Bifold
