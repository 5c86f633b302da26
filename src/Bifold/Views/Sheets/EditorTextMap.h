#pragma once

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace Bifold {

// A file's exact text beside the document a plain-text editor shows of it. In the document
// every line break of the text (LF, CR, CR LF, U+2028, U+2029) is one position, so the text
// keeps each break as the file has it while the user edits around it.
//
// A line longer than maximumDisplayLine UTF-16 units is cut into display lines of at most that
// many units (a surrogate pair is never cut), so the editor never lays out one huge line. The
// break between two display lines is a document position that stands for no text: removing it
// removes nothing of the text, and it is never written back.
//
// Edits are applied as splices of document positions: only the changed range is looked at,
// and what the document reports as changed but holds unchanged (a break, a no-break space)
// stays as the file has it. A break the user types becomes the file's first line ending (LF
// when the file has none). Display lines are cut once, when the text is opened: a display line
// may grow past the limit while the user types.
class EditorTextMap
{
public:
    static constexpr qsizetype maximumDisplayLine = 4096;

    explicit EditorTextMap(QString text);

    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    // What the editor is given at the start: the text with every line break and every display
    // break as one LF.
    [[nodiscard]] const QString &documentText() const noexcept { return m_documentText; }
    // The number of document positions (the length of documentText() after the edits so far).
    [[nodiscard]] qsizetype documentLength() const noexcept { return m_documentLength; }
    [[nodiscard]] const QString &lineEnding() const noexcept { return m_lineEnding; }
    // The document positions of the display breaks, in order.
    [[nodiscard]] const std::vector<qsizetype> &displayBreaks() const noexcept
    {
        return m_displayBreaks;
    }

    // The document's positions [position, position + removed) now hold `inserted`, read raw
    // from the document (U+2029 or U+2028 for a break, U+00A0 kept); `displayBreaks` lists, in
    // order, the indexes in `inserted` of the breaks that are display breaks. Answers whether
    // the text changed. Ranges outside the document are clamped.
    bool apply(qsizetype position, qsizetype removed, QStringView inserted,
               std::span<const qsizetype> displayBreaks = {});

    // The text the document's positions [from, to) stand for: display breaks give nothing, line
    // breaks are as the file has them.
    [[nodiscard]] QString textBetween(qsizetype from, qsizetype to) const;

private:
    // The text offset of a document position.
    [[nodiscard]] qsizetype offset(qsizetype position) const;

    QString m_text;
    QString m_documentText;
    QString m_lineEnding;
    qsizetype m_documentLength = 0;
    // The document positions of the breaks that are two characters (CR LF) in the text, in
    // order.
    std::vector<qsizetype> m_wideBreaks;
    // The document positions of the display breaks, in order.
    std::vector<qsizetype> m_displayBreaks;
};

} // namespace Bifold
