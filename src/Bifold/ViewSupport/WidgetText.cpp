#include "WidgetText.h"

using namespace Qt::StringLiterals;

namespace Bifold {

QString buttonText(const QString &text)
{
    QString result = text;
    result.replace(u'&', u"&&"_s);
    result.replace(u'\t', u' ');
    return result;
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Always rich text, with the text escaped inside it: escaping alone would show "&amp;"
    // literally for a text that Qt then takes as plain.
    return u"<p style=\"white-space:pre\">"_s + text.toHtmlEscaped() + u"</p>"_s;
}

} // namespace Bifold
