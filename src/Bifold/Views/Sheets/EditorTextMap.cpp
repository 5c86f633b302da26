#include "EditorTextMap.h"

#include <algorithm>
#include <utility>

namespace Bifold {

namespace {

constexpr QChar lineFeed = u'\n';
constexpr QChar carriageReturn = u'\r';
constexpr QChar documentBreak = QChar::ParagraphSeparator;

bool isBreak(QChar c)
{
    return c == lineFeed || c == carriageReturn || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// The length of the break at offset in text: 2 for CR LF, 1 for another break, 0 for none.
qsizetype breakLength(const QString &text, qsizetype offset)
{
    const QChar c = text[offset];
    if (c == carriageReturn && offset + 1 < text.size() && text[offset + 1] == lineFeed)
        return 2;
    return isBreak(c) ? 1 : 0;
}

// Two document characters that mean the same: equal, or both a break.
bool same(QChar a, QChar b)
{
    return a == b || (isBreak(a) && isBreak(b));
}

} // namespace

EditorTextMap::EditorTextMap(QString text)
    : m_text(std::move(text))
{
    m_documentText.reserve(m_text.size());
    for (qsizetype offset = 0; offset < m_text.size();) {
        const qsizetype length = breakLength(m_text, offset);
        if (length == 0) {
            m_documentText.append(m_text[offset]);
            ++offset;
            continue;
        }
        if (m_lineEnding.isEmpty())
            m_lineEnding = m_text.mid(offset, length);
        if (length == 2)
            m_wideBreaks.push_back(m_documentText.size());
        m_documentText.append(lineFeed);
        offset += length;
    }
    if (m_lineEnding.isEmpty())
        m_lineEnding = QString(lineFeed);
    m_documentLength = m_documentText.size();
}

qsizetype EditorTextMap::offset(qsizetype position) const
{
    const auto before = std::ranges::lower_bound(m_wideBreaks, position);
    return position + (before - m_wideBreaks.begin());
}

bool EditorTextMap::apply(qsizetype position, qsizetype removed, QStringView inserted)
{
    position = std::clamp<qsizetype>(position, 0, m_documentLength);
    removed = std::clamp<qsizetype>(removed, 0, m_documentLength - position);

    // What the removed positions held, as document characters, with the text offset of each.
    QString old;
    old.reserve(removed);
    std::vector<qsizetype> offsets;
    offsets.reserve(static_cast<size_t>(removed) + 1);
    qsizetype textOffset = offset(position);
    for (qsizetype index = 0; index < removed; ++index) {
        offsets.push_back(textOffset);
        const qsizetype length = breakLength(m_text, textOffset);
        old.append(length == 0 ? m_text[textOffset] : documentBreak);
        textOffset += std::max<qsizetype>(length, 1);
    }
    offsets.push_back(textOffset);

    // Only what really differs is replaced, so a break or character the document reports as
    // changed but holds unchanged stays as the file has it.
    qsizetype prefix = 0;
    const qsizetype common = std::min(old.size(), inserted.size());
    while (prefix < common && same(old[prefix], inserted[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix &&
           same(old[old.size() - 1 - suffix], inserted[inserted.size() - 1 - suffix]))
        ++suffix;
    const qsizetype oldCount = old.size() - prefix - suffix;
    const QStringView added = inserted.sliced(prefix, inserted.size() - prefix - suffix);
    if (oldCount == 0 && added.isEmpty())
        return false;

    const qsizetype start = position + prefix;
    QString replacement;
    replacement.reserve(added.size());
    std::vector<qsizetype> newWide;
    for (qsizetype index = 0; index < added.size(); ++index) {
        if (isBreak(added[index])) {
            if (m_lineEnding.size() == 2)
                newWide.push_back(start + index);
            replacement.append(m_lineEnding);
        } else {
            replacement.append(added[index]);
        }
    }
    const qsizetype from = offsets[static_cast<size_t>(prefix)];
    const qsizetype to = offsets[static_cast<size_t>(prefix + oldCount)];
    m_text.replace(from, to - from, replacement);

    // The wide breaks inside the replaced range go, those after it move, the new ones join.
    const qsizetype end = start + oldCount;
    const qsizetype shift = added.size() - oldCount;
    auto first = std::ranges::lower_bound(m_wideBreaks, start);
    auto last = std::lower_bound(first, m_wideBreaks.end(), end);
    for (auto it = last; it != m_wideBreaks.end(); ++it)
        *it += shift;
    first = m_wideBreaks.erase(first, last);
    m_wideBreaks.insert(first, newWide.begin(), newWide.end());
    m_documentLength += shift;
    return true;
}

} // namespace Bifold
