#include "SqlValue.h"

namespace Bifold {

QString uuidText(const QUuid &uuid)
{
    // QUuid writes lower-case hexadecimal digits.
    return uuid.toString(QUuid::WithoutBraces);
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    // QUuid::fromString also accepts braces and yields the nil UUID for text it cannot read,
    // which cannot be told apart from a stored nil UUID, so the form is checked here first.
    constexpr qsizetype canonicalLength = 36;
    if (text.size() != canonicalLength)
        return std::nullopt;
    for (qsizetype index = 0; index < canonicalLength; ++index) {
        const char16_t character = text[index].unicode();
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (character != u'-')
                return std::nullopt;
            continue;
        }
        const bool isHexDigit = (character >= u'0' && character <= u'9') ||
                                (character >= u'a' && character <= u'f') ||
                                (character >= u'A' && character <= u'F');
        if (!isHexDigit)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace Bifold
