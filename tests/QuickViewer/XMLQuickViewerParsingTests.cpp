/*
 * Checks how XML text becomes a preview tree, at two levels. XMLQuickViewerParsing::document is
 * the full path: it parses, repairs bare ampersands when needed, and accepts text cut at the read
 * limit. XMLTreeBuilder is called directly where the parser's own error matters, since the full
 * path would repair the text and hide it. The later tests guard the limits: cancellation, entity
 * expansion and external files. Trees are compared in the one-line form of summary(), failures by
 * their complete message with line and column.
 */
#include "QuickViewer/XMLQuickViewerParsing.h"

#include "Bifold/Support/DiskErrors.h"
#include "QuickViewer/QuickViewerReadError.h"
#include "QuickViewer/XMLTreeBuilder.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"
#include "XMLTestSupport.h"

#include <QString>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <stop_token>
#include <variant>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::summary;

// The document's tree summary, or the message it failed with.
struct Outcome
{
    QString tree;
    bool didRepairEntities = false;
    bool isTruncated = false;
    QString failure;
};

// Turns a read error into a value so that a table row can expect either a tree or a message. A
// failed outcome has both flags false, whatever was passed in.
Outcome parse(const QString &text, bool isTruncated = false)
{
    try {
        const XMLPreviewDocument document =
            Testing::await(XMLQuickViewerParsing::document(text, isTruncated, {}));
        return {summary(document.roots), document.didRepairEntities, document.isTruncated, {}};
    } catch (const QuickViewerReadError &error) {
        return {{}, false, false, error.message()};
    }
}

// Gives exactly depth levels, the innermost element being empty; each opening tag takes three
// columns.
QString nested(int depth)
{
    return u"<a>"_s.repeated(depth) + u"</a>"_s.repeated(depth);
}

TEST(XMLQuickViewerParsingTests, BuildsTheTreeOrReportsWhereTheTextFails)
{
    struct Case
    {
        const char *name;
        QString text;
        QString tree;
        bool didRepairEntities;
        QString failure;
    };
    const Case cases[] = {
        {"element with an attribute and text",
         u"<a x=\"1\">hi</a>"_s,
         u"0<a x=1>(1\"hi\")"_s,
         false,
         {}},
        {"self-closing element has no children", u"<a/>"_s, u"0<a>"_s, false, {}},
        {"white space makes no node", u"<a> \n\t </a>"_s, u"0<a>"_s, false, {}},
        {"attributes sorted by name", u"<a b=\"2\" a=\"1\"/>"_s, u"0<a a=1 b=2>"_s, false, {}},
        {"comments outside the root",
         u"<!-- note --><a/><!-- end -->"_s,
         u"0!note 1<a> 2!end"_s,
         false,
         {}},
        {"empty comment dropped", u"<!--  --><a/>"_s, u"0<a>"_s, false, {}},
        {"reference resolved", u"<a>x &amp; y</a>"_s, u"0<a>(1\"x & y\")"_s, false, {}},
        {"mixed content in document order",
         u"<a> 1 <b/> 2 </a>"_s,
         u"0<a>(1\"1\" 2<b> 3\"2\")"_s,
         false,
         {}},
        {"CDATA merged into the text",
         u"<a>1<![CDATA[<x>]]>2</a>"_s,
         u"0<a>(1\"1<x>2\")"_s,
         false,
         {}},
        {"processing instruction shows nothing",
         u"<?xml version=\"1.0\"?><a>1<?pi x?>2</a>"_s,
         u"0<a>(1\"12\")"_s,
         false,
         {}},
        {"qualified names, namespaces not processed",
         u"<x:a xmlns:x=\"urn:x\" x:b=\"1\"><x:c/></x:a>"_s,
         u"0<x:a x:b=1 xmlns:x=urn:x>(1<x:c>)"_s,
         false,
         {}},
        {"a declared encoding does not re-decode the text",
         u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Grüße</a>"_s,
         u"0<a>(1\"Grüße\")"_s,
         false,
         {}},
        {"bare ampersand repaired", u"<a>x & y</a>"_s, u"0<a>(1\"x & y\")"_s, true, {}},
        {"undefined entity repaired", u"<a>x &nbsp; y</a>"_s, u"0<a>(1\"x &nbsp; y\")"_s, true, {}},
        {"mismatched tag, nothing to repair",
         u"<a><b></a>"_s,
         {},
         false,
         u"Line 1, column 11: Opening and ending tag mismatch."_s},
        {"repaired text fails too: its own message",
         u"<a>&\n<b></a>"_s,
         {},
         false,
         u"Line 2, column 8: Opening and ending tag mismatch."_s},
        {"white space only",
         u"   \n  "_s,
         {},
         false,
         u"Line 2, column 3: Premature end of document."_s},
        {"empty text", u""_s, {}, false, u"Line 1, column 1: Premature end of document."_s},
        {"content after the root",
         u"<a/>b"_s,
         {},
         false,
         u"Line 1, column 6: Extra content at end of document."_s},
        {"an open element at the end of a whole file",
         u"<a><b>x</b>"_s,
         {},
         false,
         u"Line 1, column 12: Premature end of document."_s},
        {"256 levels", nested(256), {}, false, {}},
        {"257 levels",
         nested(257),
         {},
         false,
         u"Line 1, column 772: Elements are nested more than 256 levels deep."_s},
    };
    for (const Case &c : cases) {
        const Outcome outcome = parse(c.text);
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        // The flag is compared only after a success, because a failed outcome does not carry it.
        if (c.failure.isEmpty()) {
            // A row with neither tree nor failure, such as the one with 256 levels, only asks that
            // some tree is built; its summary would be too long to write out.
            if (!c.tree.isEmpty())
                EXPECT_EQ(outcome.tree, c.tree) << c.name;
            else
                EXPECT_FALSE(outcome.tree.isEmpty()) << c.name;
            EXPECT_EQ(outcome.didRepairEntities, c.didRepairEntities) << c.name;
        }
    }
}

// Calls the builder directly, because the full path would repair these ampersands and report
// nothing.
TEST(XMLQuickViewerParsingTests, BareAmpersandIsPlacedAtItsFirstByteColumn)
{
    struct Case
    {
        const char *name;
        QString text;
        QString failure;
    };
    // Columns start at 1 and count bytes of UTF-8. In the row with é, the tag takes columns 1 to
    // 3, é takes 4 and 5, the space 6, and the ampersand is at 7.
    const Case cases[] = {
        {"second line", u"<a>\nx & y</a>"_s,
         u"Line 2, column 3: Expected '#' or '[a-zA-Z]', but got ' '."_s},
        {"CR LF is one break", u"<a>\r\nx & y</a>"_s,
         u"Line 2, column 3: Expected '#' or '[a-zA-Z]', but got ' '."_s},
        {"a lone CR breaks the line", u"<a>\rx & y</a>"_s,
         u"Line 2, column 3: Expected '#' or '[a-zA-Z]', but got ' '."_s},
        {"columns count UTF-8 bytes", u"<a>é & y</a>"_s,
         u"Line 1, column 7: Expected '#' or '[a-zA-Z]', but got ' '."_s},
        {"an earlier one in a comment wins", u"<!-- & -->\n<a>x & y</a>"_s,
         u"Line 1, column 6: Expected '#' or '[a-zA-Z]', but got ' '."_s},
        // Not an ampersand error: the parser's own position stands.
        {"other errors keep their position", u"<a>&amp;</b> & "_s,
         u"Line 1, column 13: Opening and ending tag mismatch."_s},
    };
    for (const Case &c : cases) {
        try {
            (void)XMLTreeBuilder().roots(c.text);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const QuickViewerReadError &error) {
            EXPECT_EQ(error.message(), c.failure) << c.name;
        }
    }
}

// Elements still open at the cut are kept as if they ended there. Text that runs into the cut gets
// no node: the expected tree for the second text holds b with its x, but nothing for tail.
TEST(XMLQuickViewerParsingTests, TextCutAtTheReadLimitShowsWhatWasRead)
{
    // The cut falls inside the third item's opening tag, so that item is left out. The bare
    // ampersand in the second one shows that repair and truncation work together.
    const QString cut = u"<items><item n=\"1\">x</item><item n=\"2\">y & z</item><item n"_s;
    const Outcome truncated = parse(cut, true);
    EXPECT_EQ(truncated.failure, QString());
    EXPECT_EQ(truncated.tree, u"0<items>(1<item n=1>(2\"x\") 3<item n=2>(4\"y & z\"))"_s);
    EXPECT_TRUE(truncated.isTruncated);
    EXPECT_TRUE(truncated.didRepairEntities);

    // Cut inside an open text, the text read so far is kept.
    EXPECT_EQ(parse(u"<a><b>x</b>tail"_s, true).tree, u"0<a>(1<b>(2\"x\"))"_s);

    // The same text taken for a whole file fails where it ends.
    EXPECT_EQ(parse(u"<a><b>x</b>"_s).failure, u"Line 1, column 12: Premature end of document."_s);
    // Errors before the cut are still reported, and so is a cut before anything was read.
    EXPECT_EQ(parse(u"<a><b></a><c"_s, true).failure,
              u"Line 1, column 11: Opening and ending tag mismatch."_s);
    // With no element read there is no tree to show, so even a cut text fails here, just after its
    // three spaces.
    EXPECT_EQ(parse(u"   "_s, true).failure, u"Line 1, column 4: Premature end of document."_s);
}

// The text is valid and would parse, so only the stop requested beforehand can make this throw.
TEST(XMLQuickViewerParsingTests, CancelledBeforeTheParseThrowsCancellation)
{
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(
        (void)Testing::await(XMLQuickViewerParsing::document(u"<a/>"_s, false, source.get_token())),
        OperationCancelled);
}

TEST(XMLQuickViewerParsingTests, EntityExpansionStopsAtTheLimit)
{
    // Each level names the one below it ten times, so lol9 stands for 10^9 copies of a
    // three-letter word, or 3,000,000,000 characters.
    QString text = u"<!DOCTYPE lolz [<!ENTITY lol \"lol\">"_s;
    for (int level = 1; level <= 9; ++level) {
        // The lowest entity has no number: level 1 refers to lol, level 2 to lol1, and so on.
        const QString reference =
            u"&lol"_s + (level > 1 ? QString::number(level - 1) : QString()) + u';';
        text += u"<!ENTITY lol"_s + QString::number(level) + u" \""_s + reference.repeated(10) +
                u"\">"_s;
    }
    text += u"]><lolz>&lol9;</lolz>"_s;
    // A regression that expanded the entities would run for minutes: fail instead.
    alarm(60);
    // The builder is called first, without repair, to see the limit's own message. The text up to
    // and including the reference in the root is 732 characters long, which puts the error at
    // column 733.
    QString failure;
    try {
        (void)XMLTreeBuilder().roots(text);
    } catch (const QuickViewerReadError &error) {
        failure = error.message();
    }
    // The repair then escapes the reference like any undeclared one, and nothing is expanded.
    const Outcome outcome = parse(text);
    alarm(0);
    EXPECT_EQ(failure,
              u"Line 1, column 733: Entity expands to more characters than the entity expansion "
              "limit."_s);
    EXPECT_EQ(outcome.tree, u"0<lolz>(1\"&lol9;\")"_s);
    EXPECT_TRUE(outcome.didRepairEntities);
}

// Here one long entity is used many times instead of nesting entities: 300,000 uses of 4,000
// characters would make 1,200,000,000, from a text of under a million. The small document at the
// end stays within the bound, so f expands through e to xx, and the attribute gets x.
TEST(XMLQuickViewerParsingTests, DeclaredEntitiesExpandOnlyWithinABound)
{
    // A small file that uses one big entity over and over would expand to gigabytes.
    const QString big = u"<!DOCTYPE a [<!ENTITY e \""_s + QString(4000, u'x') + u"\">]><a>"_s +
                        u"&e;"_s.repeated(300000) + u"</a>"_s;
    alarm(60);
    QString failure;
    try {
        (void)XMLTreeBuilder().roots(big);
    } catch (const QuickViewerReadError &error) {
        failure = error.message();
    }
    const Outcome repaired = parse(big);
    alarm(0);
    EXPECT_EQ(failure,
              u"Line 1, column 4030: Entity expands to more characters than the entity expansion "
              "limit."_s);
    // The repair shows the references as written.
    EXPECT_TRUE(repaired.didRepairEntities);
    // The declared name is not one of the five predefined ones, so the repair escapes each
    // reference and it is shown literally.
    EXPECT_TRUE(repaired.tree.startsWith(u"0<a>(1\"&e;&e;"_s));

    // Used within the bound, declared entities expand.
    EXPECT_EQ(
        parse(u"<!DOCTYPE a [<!ENTITY e \"x\"><!ENTITY f \"&e;&e;\">]><a v=\"&e;\">1&f;2</a>"_s)
            .tree,
        u"0<a v=x>(1\"1xx2\")"_s);
}

// Three ways to name a file are tried: an entity with a file URL, an entity with a plain path, and
// an external DTD. The parse succeeds each time and the reference adds nothing, so the text is 12.
TEST(XMLQuickViewerParsingTests, ExternalEntitiesAndDTDsAreNeverOpened)
{
    const Testing::TestTree tree;
    tree.write("secret.txt", "SECRET");
    tree.write("external.dtd", "<!ENTITY e \"SECRET\">");
    // Set up after both files are written, so that only what the parses open can raise an event.
    // Without the non-blocking flag the read at the end would wait forever when there is nothing
    // to report.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tree.root().constData(), IN_OPEN), 0);

    const QString secret = QString::fromUtf8(tree.path("secret.txt"));
    const QString dtd = QString::fromUtf8(tree.path("external.dtd"));
    const QString texts[] = {
        u"<!DOCTYPE a [<!ENTITY e SYSTEM \"file://"_s + secret + u"\">]><a>1&e;2</a>"_s,
        u"<!DOCTYPE a [<!ENTITY e SYSTEM \""_s + secret + u"\">]><a>1&e;2</a>"_s,
        u"<!DOCTYPE a SYSTEM \""_s + dtd + u"\"><a>1&e;2</a>"_s,
    };
    for (const QString &text : texts) {
        const Outcome outcome = parse(text);
        EXPECT_EQ(outcome.failure, QString()) << text.toStdString();
        EXPECT_EQ(outcome.tree, u"0<a>(1\"12\")"_s) << text.toStdString();
    }
    // Must have room for a complete event with its file name: a read into too small a buffer fails
    // as well and would look like no event.
    char events[4096];
    // With no event waiting, a non-blocking read returns -1, so a negative result is the success
    // here.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a file in the folder was opened";
    close(watch);
}

} // namespace
} // namespace Bifold
