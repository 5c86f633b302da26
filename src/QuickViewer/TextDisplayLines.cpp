#include "TextDisplayLines.h"

#include <QChar>

namespace Bifold {

namespace {

// The characters that a text document turns into a block break when it is given plain text.
bool isBreak(QChar character)
{
    return character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator ||
           character == QChar(0xFDD0) || character == QChar(0xFDD1);
}

} // namespace

TextDisplayLines TextDisplayLines::layout(QStringView text, qsizetype maximumLength)
{
    Q_ASSERT_X(maximumLength >= 2, "TextDisplayLines::layout",
               "a display line must hold a surrogate pair");
    TextDisplayLines lines;
    lines.displayText.reserve(text.size() + (text.size() / maximumLength) + 1);
    lines.lineStarts.push_back(0);
    const qsizetype count = text.size();
    qsizetype lineStart = 0;
    qsizetype index = 0;
    while (index < count) {
        const QChar character = text[index];
        if (isBreak(character)) {
            lines.displayText.append(text.sliced(lineStart, index - lineStart));
            lines.displayText.append(u'\n');
            index += character == u'\r' && index + 1 < count && text[index + 1] == u'\n' ? 2 : 1;
            lineStart = index;
            lines.lineStarts.push_back(lineStart);
            continue;
        }
        if (index - lineStart == maximumLength) {
            // A full display line ends here, or one earlier to keep a surrogate pair together.
            const qsizetype cut =
                character.isLowSurrogate() && text[index - 1].isHighSurrogate() ? index - 1 : index;
            lines.displayText.append(text.sliced(lineStart, cut - lineStart));
            lines.displayText.append(u'\n');
            lineStart = cut;
            lines.lineStarts.push_back(lineStart);
        }
        ++index;
    }
    lines.displayText.append(text.sliced(lineStart));
    return lines;
}

} // namespace Bifold
