/*
 * Replaces control characters one for one, so the result has as many code units as the input.
 */
#include "DisplayText.h"

namespace Bifold {

QString displayText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // A line feed (0x0A) becomes U+240A.
        if (code < 0x20)
            shown.append(QChar(char16_t(0x2400 + code)));
        else if (code == 0x7F)
            shown.append(QChar(char16_t(0x2421)));
        else
            shown.append(character);
    }
    return shown;
}

} // namespace Bifold
