/*
 * Feeds XML text through XMLEntityRepair::repair and compares the whole result, so an ampersand
 * that is missed and one that is escaped wrongly both fail. One table covers the references to
 * keep, the references to escape and the markup whose inside is left alone. A second test covers
 * text that must come back equal.
 */
#include "QuickViewer/XMLEntityRepair.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// An ampersand stays only if it starts one of the five predefined names or a complete numeric
// reference to a character XML allows. For example, &#x10FFFF; stays, while &#x110000; lies past
// the last code point and becomes &amp;#x110000;.
TEST(XMLEntityRepairTests, EscapesExactlyTheBareAmpersands)
{
    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    // Many rows put a bare ampersand after a comment, CDATA section, instruction or doctype. The
    // one inside must stay and the one after must be escaped, which shows where the skipped markup
    // ends. Markup that is never closed hides nothing, so the ampersand after an unclosed <!-- is
    // escaped.
    const Case cases[] = {
        {"alone between words", u"a & b"_s, u"a &amp; b"_s},
        {"at the end", u"a &"_s, u"a &amp;"_s},
        {"two in a row", u"&&"_s, u"&amp;&amp;"_s},
        {"predefined names", u"&amp;&lt;&gt;&quot;&apos;"_s, u"&amp;&lt;&gt;&quot;&apos;"_s},
        {"ampersand by number", u"&#38;&#x26;&#X26;"_s, u"&#38;&#x26;&#X26;"_s},
        {"other entity names", u"&nbsp;&euro;"_s, u"&amp;nbsp;&amp;euro;"_s},
        {"names are case-sensitive", u"&AMP;"_s, u"&amp;AMP;"_s},
        {"no digits", u"&#;&#x;"_s, u"&amp;#;&amp;#x;"_s},
        {"digits without semicolon", u"&#38 "_s, u"&amp;#38 "_s},
        {"digits at the end", u"&#38"_s, u"&amp;#38"_s},
        {"hexadecimal marker at the end", u"&#x"_s, u"&amp;#x"_s},
        {"zero", u"&#0;"_s, u"&amp;#0;"_s},
        {"surrogate", u"&#xD800;"_s, u"&amp;#xD800;"_s},
        {"non-character", u"&#xFFFE;"_s, u"&amp;#xFFFE;"_s},
        {"over 32 bits", u"&#4294967296;"_s, u"&amp;#4294967296;"_s},
        {"largest code point", u"&#x10FFFF;&#x110000;"_s, u"&#x10FFFF;&amp;#x110000;"_s},
        {"query string in an attribute", u"<a href=\"?x=1&y=2\"/>"_s,
         u"<a href=\"?x=1&amp;y=2\"/>"_s},
        {"name running to the end", u"&amp"_s, u"&amp;amp"_s},
        {"combining mark after the ampersand", u"&\u0301amp;"_s, u"&amp;\u0301amp;"_s},
        {"non-ASCII letters start a name", u"&é;"_s, u"&amp;é;"_s},
        {"comment", u"<!-- & -->&"_s, u"<!-- & -->&amp;"_s},
        {"CDATA", u"<![CDATA[&]]>&"_s, u"<![CDATA[&]]>&amp;"_s},
        {"processing instruction", u"<?pi & ?>&"_s, u"<?pi & ?>&amp;"_s},
        {"doctype with its subset", u"<!DOCTYPE a [<!ENTITY e \"&#38;&\">]>&"_s,
         u"<!DOCTYPE a [<!ENTITY e \"&#38;&\">]>&amp;"_s},
        {"unclosed comment", u"<!-- & "_s, u"<!-- &amp; "_s},
        {"unclosed doctype", u"<!DOCTYPE a [ & "_s, u"<!DOCTYPE a [ &amp; "_s},
        {"comment closed at once", u"<!-->&"_s, u"<!-->&amp;"_s},
        {"instruction closed at once", u"<?>&"_s, u"<?>&amp;"_s},
        {"doctype in mixed case", u"<!dOcTyPe a>&"_s, u"<!dOcTyPe a>&amp;"_s},
        {"doctype then bracket", u"<!DOCTYPE[&]>&"_s, u"<!DOCTYPE[&]>&amp;"_s},
        {"doctype then greater-than", u"<!DOCTYPE>&"_s, u"<!DOCTYPE>&amp;"_s},
        {"doctype at the end", u"& <!DOCTYPE"_s, u"&amp; <!DOCTYPE"_s},
        {"doctype then a letter", u"<!DOCTYPEa & >"_s, u"<!DOCTYPEa &amp; >"_s},
        {"lower-case CDATA", u"<![cdata[&]]>"_s, u"<![cdata[&amp;]]>"_s},
        {"quoted greater-than in a doctype", u"<!DOCTYPE a \">\" &>&"_s,
         u"<!DOCTYPE a \">\" &>&amp;"_s},
        {"bracketed greater-than in a doctype", u"<!DOCTYPE a [>&]>&"_s,
         u"<!DOCTYPE a [>&]>&amp;"_s},
        {"unmatched bracket in a doctype", u"<!DOCTYPE a ]]>&"_s, u"<!DOCTYPE a ]]>&amp;"_s},
        {"plain less-than", u"< &"_s, u"< &amp;"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XMLEntityRepair::repair(c.input), c.expected) << c.name;
}

TEST(XMLEntityRepairTests, TextWithoutBareAmpersandComesBackEqual)
{
    // The letters outside ASCII and the emoji, a surrogate pair in UTF-16, must come through
    // unchanged, and so must the ampersand inside the comment.
    const QString text = u"<a b=\"1\">Grüße 😀 &amp; <!-- & --></a>"_s;
    EXPECT_EQ(XMLEntityRepair::repair(text), text);
    EXPECT_EQ(XMLEntityRepair::repair(u""_s), u""_s);
}

} // namespace
} // namespace Bifold
