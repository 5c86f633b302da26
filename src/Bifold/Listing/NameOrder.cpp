#include "NameOrder.h"

namespace Bifold::PanelListing {

QString nameOrderKey(const QString &name)
{
    // Most names are ASCII: fold those by hand and share the name when nothing changes, which
    // keeps a large listing from allocating a second string per entry.
    bool hasUpperCase = false;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return name.normalized(QString::NormalizationForm_D).toCaseFolded();
        hasUpperCase = hasUpperCase || (unit >= u'A' && unit <= u'Z');
    }
    if (!hasUpperCase)
        return name;
    QString key = name;
    for (QChar &c : key) {
        const char16_t unit = c.unicode();
        if (unit >= u'A' && unit <= u'Z')
            c = QChar(static_cast<char16_t>(unit + (u'a' - u'A')));
    }
    return key;
}

} // namespace Bifold::PanelListing
