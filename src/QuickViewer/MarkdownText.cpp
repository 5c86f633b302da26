/*
 * Builds, joins and cuts styled text kept as one string plus a list of ranges for its styled
 * characters. Joining replays the other text piece by piece through the attribute-taking append,
 * so its ranges are shifted and merged there. Cutting clips the ranges itself, and trimming just
 * finds the bounds to cut at.
 */
#include "MarkdownText.h"

#include <algorithm>

namespace Bifold {

void MarkdownText::append(const QString &characters, const MarkdownInlineAttributes &attributes)
{
    // Joining passes an empty piece when a span starts the text or two spans touch; returning here
    // keeps empty spans out of the list.
    if (characters.isEmpty())
        return;
    const qsizetype start = m_text.size();
    m_text.append(characters);
    if (attributes.isPlain())
        return;
    if (!m_spans.isEmpty()) {
        MarkdownTextSpan &last = m_spans.last();
        // Equal attributes are not enough: plain text in between leaves a gap. Bold "ab", plain
        // "c", bold "d" gives spans {0, 2} and {3, 1}.
        if (last.start + last.length == start && last.attributes == attributes) {
            last.length += characters.size();
            return;
        }
    }
    m_spans.append({start, characters.size(), attributes});
}

void MarkdownText::append(const MarkdownText &other)
{
    const qsizetype offset = m_text.size();
    qsizetype copied = 0;
    for (const MarkdownTextSpan &span : other.m_spans) {
        append(other.m_text.mid(copied, span.start - copied));
        append(other.m_text.mid(span.start, span.length), span.attributes);
        copied = span.start + span.length;
    }
    append(other.m_text.mid(copied));
    Q_ASSERT_X(m_text.size() == offset + other.m_text.size(), "MarkdownText::append",
               "every character of the appended text is copied once");
}

MarkdownText MarkdownText::mid(qsizetype start, qsizetype length) const
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    // Clamped after start, whose final value sets what is left: mid(5, 10) of 8 characters takes
    // 3.
    length = std::clamp<qsizetype>(length, 0, m_text.size() - start);
    MarkdownText result(m_text.mid(start, length));
    const qsizetype end = start + length;
    for (const MarkdownTextSpan &span : m_spans) {
        const qsizetype spanStart = std::max(span.start, start);
        const qsizetype spanEnd = std::min(span.start + span.length, end);
        // A span outside the cut has its end at or before its start here and is dropped.
        if (spanStart < spanEnd)
            result.m_spans.append({spanStart - start, spanEnd - spanStart, span.attributes});
    }
    return result;
}

// QChar::isSpace() is the Unicode whitespace property: the space separators, the line and
// paragraph separators, and tab, line feed, vertical tab, form feed, carriage return and U+0085.
MarkdownText MarkdownText::trimmed() const
{
    qsizetype start = 0;
    qsizetype end = m_text.size();
    while (start < end && m_text.at(start).isSpace())
        ++start;
    while (end > start && m_text.at(end - 1).isSpace())
        --end;
    if (start == 0 && end == m_text.size())
        return *this;
    return mid(start, end - start);
}

} // namespace Bifold
