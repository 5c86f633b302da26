#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Bifold {

// A text cut into display lines for a plain-text view, which lays out each line as one unit
// and so takes long to show a line of a million characters. Every line of the text is split
// into display lines of at most maximumLength UTF-16 units (never between the two halves of a
// surrogate pair), and every line break ("\n", "\r\n", "\r", U+2029 and the two characters a
// text document takes as frame bounds, U+FDD0 and U+FDD1) becomes a "\n", so that the view's
// blocks are exactly the display lines.
//
// lineStarts maps the view back to the text: display line i begins at text offset
// lineStarts[i], and its characters are the text's characters one for one, so a position in
// the view gives the offset of the same character in the text and a selection gives the
// text's own characters and line breaks, unchanged.
struct TextDisplayLines
{
    static constexpr qsizetype standardMaximumLength = 4096;

    QString displayText;
    std::vector<qsizetype> lineStarts;

    [[nodiscard]] static TextDisplayLines layout(QStringView text,
                                                 qsizetype maximumLength = standardMaximumLength);

    // The text offset of a position given as a display line and a column within it.
    [[nodiscard]] qsizetype textOffset(qsizetype line, qsizetype column) const
    {
        return lineStarts[static_cast<size_t>(line)] + column;
    }
};

} // namespace Bifold
