#include "QuickViewer/XMLEntityRepair.h"

#include <QString>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(XMLEntityRepairTests, EscapesExactlyTheBareAmpersands)
{
    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"alone between words", u"a & b"_qs, u"a &amp; b"_qs},
        {"at the end", u"a &"_qs, u"a &amp;"_qs},
        {"two in a row", u"&&"_qs, u"&amp;&amp;"_qs},
        {"predefined names", u"&amp;&lt;&gt;&quot;&apos;"_qs, u"&amp;&lt;&gt;&quot;&apos;"_qs},
        {"ampersand by number", u"&#38;&#x26;&#X26;"_qs, u"&#38;&#x26;&#X26;"_qs},
        {"other entity names", u"&nbsp;&euro;"_qs, u"&amp;nbsp;&amp;euro;"_qs},
        {"names are case-sensitive", u"&AMP;"_qs, u"&amp;AMP;"_qs},
        {"no digits", u"&#;&#x;"_qs, u"&amp;#;&amp;#x;"_qs},
        {"digits without semicolon", u"&#38 "_qs, u"&amp;#38 "_qs},
        {"digits at the end", u"&#38"_qs, u"&amp;#38"_qs},
        {"hexadecimal marker at the end", u"&#x"_qs, u"&amp;#x"_qs},
        {"zero", u"&#0;"_qs, u"&amp;#0;"_qs},
        {"surrogate", u"&#xD800;"_qs, u"&amp;#xD800;"_qs},
        {"non-character", u"&#xFFFE;"_qs, u"&amp;#xFFFE;"_qs},
        {"over 32 bits", u"&#4294967296;"_qs, u"&amp;#4294967296;"_qs},
        {"largest code point", u"&#x10FFFF;&#x110000;"_qs, u"&#x10FFFF;&amp;#x110000;"_qs},
        {"query string in an attribute", u"<a href=\"?x=1&y=2\"/>"_qs,
         u"<a href=\"?x=1&amp;y=2\"/>"_qs},
        {"name running to the end", u"&amp"_qs, u"&amp;amp"_qs},
        {"combining mark after the ampersand", u"&\u0301amp;"_qs, u"&amp;\u0301amp;"_qs},
        {"non-ASCII letters start a name", u"&é;"_qs, u"&amp;é;"_qs},
        {"comment", u"<!-- & -->&"_qs, u"<!-- & -->&amp;"_qs},
        {"CDATA", u"<![CDATA[&]]>&"_qs, u"<![CDATA[&]]>&amp;"_qs},
        {"processing instruction", u"<?pi & ?>&"_qs, u"<?pi & ?>&amp;"_qs},
        {"doctype with its subset", u"<!DOCTYPE a [<!ENTITY e \"&#38;&\">]>&"_qs,
         u"<!DOCTYPE a [<!ENTITY e \"&#38;&\">]>&amp;"_qs},
        {"unclosed comment", u"<!-- & "_qs, u"<!-- &amp; "_qs},
        {"unclosed doctype", u"<!DOCTYPE a [ & "_qs, u"<!DOCTYPE a [ &amp; "_qs},
        {"comment closed at once", u"<!-->&"_qs, u"<!-->&amp;"_qs},
        {"instruction closed at once", u"<?>&"_qs, u"<?>&amp;"_qs},
        {"doctype in mixed case", u"<!dOcTyPe a>&"_qs, u"<!dOcTyPe a>&amp;"_qs},
        {"doctype then bracket", u"<!DOCTYPE[&]>&"_qs, u"<!DOCTYPE[&]>&amp;"_qs},
        {"doctype then greater-than", u"<!DOCTYPE>&"_qs, u"<!DOCTYPE>&amp;"_qs},
        {"doctype at the end", u"& <!DOCTYPE"_qs, u"&amp; <!DOCTYPE"_qs},
        {"doctype then a letter", u"<!DOCTYPEa & >"_qs, u"<!DOCTYPEa &amp; >"_qs},
        {"lower-case CDATA", u"<![cdata[&]]>"_qs, u"<![cdata[&amp;]]>"_qs},
        {"quoted greater-than in a doctype", u"<!DOCTYPE a \">\" &>&"_qs,
         u"<!DOCTYPE a \">\" &>&amp;"_qs},
        {"bracketed greater-than in a doctype", u"<!DOCTYPE a [>&]>&"_qs,
         u"<!DOCTYPE a [>&]>&amp;"_qs},
        {"unmatched bracket in a doctype", u"<!DOCTYPE a ]]>&"_qs, u"<!DOCTYPE a ]]>&amp;"_qs},
        {"plain less-than", u"< &"_qs, u"< &amp;"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XMLEntityRepair::repair(c.input), c.expected) << c.name;
}

TEST(XMLEntityRepairTests, TextWithoutBareAmpersandComesBackEqual)
{
    const QString text = u"<a b=\"1\">Grüße 😀 &amp; <!-- & --></a>"_qs;
    EXPECT_EQ(XMLEntityRepair::repair(text), text);
    EXPECT_EQ(XMLEntityRepair::repair(u""_qs), u""_qs);
}

} // namespace
} // namespace Bifold
