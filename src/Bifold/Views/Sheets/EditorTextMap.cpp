#include "EditorTextMap.h"

#include <algorithm>
#include <utility>

namespace Bifold {

namespace {

constexpr QChar lineFeed = u'\n';
constexpr QChar carriageReturn = u'\r';

// U+FDD0 and U+FDD1, which a text document takes as the start and end of a frame: inserted
// as text, each becomes a block break there, so here they count as breaks too. They keep their
// place in the text like any break, but are never the line ending a typed Return writes.
bool isFrameMarker(QChar c)
{
    return c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

bool isBreak(QChar c)
{
    return c == lineFeed || c == carriageReturn || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || isFrameMarker(c);
}

// The length of the break at offset in text: 2 for CR LF, 1 for another break, 0 for none.
qsizetype breakLength(const QString &text, qsizetype offset)
{
    const QChar c = text[offset];
    if (c == carriageReturn && offset + 1 < text.size() && text[offset + 1] == lineFeed)
        return 2;
    return isBreak(c) ? 1 : 0;
}

// What a document position holds.
enum class Slot : char { character, lineBreak, displayBreak };

// Positions [start, end) were replaced by `added` new ones: the marks inside go, those after
// move, the new ones (already in the new positions) join.
void splice(std::vector<qsizetype> &marks, qsizetype start, qsizetype end, qsizetype shift,
            const std::vector<qsizetype> &added)
{
    auto first = std::ranges::lower_bound(marks, start);
    auto last = std::lower_bound(first, marks.end(), end);
    for (auto it = last; it != marks.end(); ++it)
        *it += shift;
    first = marks.erase(first, last);
    marks.insert(first, added.begin(), added.end());
}

} // namespace

EditorTextMap::EditorTextMap(QString text)
    : m_text(std::move(text))
{
    m_documentText.reserve(m_text.size() + m_text.size() / maximumDisplayLine);
    qsizetype lineLength = 0;
    for (qsizetype offset = 0; offset < m_text.size();) {
        const qsizetype length = breakLength(m_text, offset);
        if (length == 0) {
            const bool pair = m_text[offset].isHighSurrogate() && offset + 1 < m_text.size() &&
                              m_text[offset + 1].isLowSurrogate();
            const qsizetype units = pair ? 2 : 1;
            if (lineLength + units > maximumDisplayLine) {
                m_displayBreaks.push_back(m_documentText.size());
                m_documentText.append(lineFeed);
                lineLength = 0;
            }
            m_documentText.append(QStringView(m_text).sliced(offset, units));
            lineLength += units;
            offset += units;
            continue;
        }
        if (m_lineEnding.isEmpty() && !isFrameMarker(m_text[offset]))
            m_lineEnding = m_text.mid(offset, length);
        if (length == 2)
            m_wideBreaks.push_back(m_documentText.size());
        m_documentText.append(lineFeed);
        lineLength = 0;
        offset += length;
    }
    if (m_lineEnding.isEmpty())
        m_lineEnding = QString(lineFeed);
    m_documentLength = m_documentText.size();
}

qsizetype EditorTextMap::offset(qsizetype position) const
{
    const auto wide = std::ranges::lower_bound(m_wideBreaks, position) - m_wideBreaks.begin();
    const auto display =
        std::ranges::lower_bound(m_displayBreaks, position) - m_displayBreaks.begin();
    return position + wide - display;
}

QString EditorTextMap::textBetween(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, m_documentLength);
    to = std::clamp<qsizetype>(to, from, m_documentLength);
    const qsizetype start = offset(from);
    return m_text.mid(start, offset(to) - start);
}

bool EditorTextMap::apply(qsizetype position, qsizetype removed, QStringView inserted,
                          std::span<const qsizetype> displayBreaks)
{
    position = std::clamp<qsizetype>(position, 0, m_documentLength);
    removed = std::clamp<qsizetype>(removed, 0, m_documentLength - position);

    // What the removed positions held, with the text offset of each.
    QString old;
    old.reserve(removed);
    std::vector<Slot> oldSlots;
    oldSlots.reserve(static_cast<size_t>(removed));
    std::vector<qsizetype> offsets;
    offsets.reserve(static_cast<size_t>(removed) + 1);
    qsizetype textOffset = offset(position);
    auto nextDisplayBreak = std::ranges::lower_bound(m_displayBreaks, position);
    for (qsizetype index = 0; index < removed; ++index) {
        offsets.push_back(textOffset);
        if (nextDisplayBreak != m_displayBreaks.end() && *nextDisplayBreak == position + index) {
            ++nextDisplayBreak;
            old.append(lineFeed);
            oldSlots.push_back(Slot::displayBreak);
            continue;
        }
        const qsizetype length = breakLength(m_text, textOffset);
        old.append(length == 0 ? m_text[textOffset] : lineFeed);
        oldSlots.push_back(length == 0 ? Slot::character : Slot::lineBreak);
        textOffset += std::max<qsizetype>(length, 1);
    }
    offsets.push_back(textOffset);

    std::vector<Slot> insertedSlots(static_cast<size_t>(inserted.size()), Slot::character);
    for (qsizetype index = 0; index < inserted.size(); ++index) {
        if (isBreak(inserted[index]))
            insertedSlots[static_cast<size_t>(index)] = Slot::lineBreak;
    }
    for (const qsizetype index : displayBreaks) {
        Q_ASSERT_X(index >= 0 && index < inserted.size() && isBreak(inserted[index]),
                   "EditorTextMap::apply", "a display break must be a break of the inserted text");
        if (index >= 0 && index < inserted.size() && isBreak(inserted[index]))
            insertedSlots[static_cast<size_t>(index)] = Slot::displayBreak;
    }
    // A character stays if it is the same, a break if it is a break of the same kind.
    const auto same = [&](qsizetype oldIndex, qsizetype insertedIndex) {
        const Slot slot = oldSlots[static_cast<size_t>(oldIndex)];
        if (slot != insertedSlots[static_cast<size_t>(insertedIndex)])
            return false;
        return slot != Slot::character || old[oldIndex] == inserted[insertedIndex];
    };

    // Only what really differs is replaced, so a break or character the document reports as
    // changed but holds unchanged stays as the file has it.
    qsizetype prefix = 0;
    const qsizetype common = std::min(old.size(), inserted.size());
    while (prefix < common && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && same(old.size() - 1 - suffix, inserted.size() - 1 - suffix))
        ++suffix;
    const qsizetype oldCount = old.size() - prefix - suffix;
    const qsizetype addedCount = inserted.size() - prefix - suffix;
    if (oldCount == 0 && addedCount == 0)
        return false;

    const qsizetype start = position + prefix;
    QString replacement;
    replacement.reserve(addedCount);
    std::vector<qsizetype> newWide;
    std::vector<qsizetype> newDisplay;
    for (qsizetype index = 0; index < addedCount; ++index) {
        const qsizetype from = prefix + index;
        switch (insertedSlots[static_cast<size_t>(from)]) {
        case Slot::character:
            replacement.append(inserted[from]);
            break;
        case Slot::lineBreak:
            if (m_lineEnding.size() == 2)
                newWide.push_back(start + index);
            replacement.append(m_lineEnding);
            break;
        case Slot::displayBreak:
            newDisplay.push_back(start + index);
            break;
        }
    }
    const qsizetype from = offsets[static_cast<size_t>(prefix)];
    const qsizetype to = offsets[static_cast<size_t>(prefix + oldCount)];
    const bool changed = to > from || !replacement.isEmpty();
    if (changed)
        m_text.replace(from, to - from, replacement);

    const qsizetype end = start + oldCount;
    const qsizetype shift = addedCount - oldCount;
    splice(m_wideBreaks, start, end, shift, newWide);
    splice(m_displayBreaks, start, end, shift, newDisplay);
    m_documentLength += shift;
    return changed;
}

} // namespace Bifold
