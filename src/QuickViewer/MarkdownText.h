#pragma once

#include <QFlags>
#include <QList>
#include <QString>

namespace Bifold {

// The inline styles a stretch of Markdown text carries; any combination may apply.
enum class MarkdownInlineStyle {
    emphasis = 0x1,
    strong = 0x2,
    code = 0x4,
    strikethrough = 0x8,
};
Q_DECLARE_FLAGS(MarkdownInlineStyles, MarkdownInlineStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(MarkdownInlineStyles)

// What one stretch of text looks like: its styles and, inside a link, the link's target exactly
// as the document wrote it (entities decoded, not resolved).
struct MarkdownInlineAttributes
{
    MarkdownInlineStyles styles;
    QString link;

    [[nodiscard]] bool isPlain() const noexcept { return !styles && link.isEmpty(); }

    friend bool operator==(const MarkdownInlineAttributes &,
                           const MarkdownInlineAttributes &) = default;
};

// One stretch of styled characters inside a MarkdownText.
struct MarkdownTextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    MarkdownInlineAttributes attributes;

    friend bool operator==(const MarkdownTextSpan &, const MarkdownTextSpan &) = default;
};

// Attributed text of a Markdown block: characters plus the inline attributes of their ranges.
// Spans are sorted, never overlap, never empty and only cover styled characters: plain text has
// none. Cutting and joining keep every character's attributes.
class MarkdownText
{
public:
    MarkdownText() = default;
    explicit MarkdownText(QString plain)
        : m_text(std::move(plain))
    {}

    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    [[nodiscard]] const QList<MarkdownTextSpan> &spans() const noexcept { return m_spans; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_text.isEmpty(); }

    // Appends characters that all carry the given attributes; a span continuing the last one
    // with the same attributes is merged into it.
    void append(const QString &characters, const MarkdownInlineAttributes &attributes = {});
    void append(const MarkdownText &other);

    // The text without Unicode whitespace (line breaks included) at either end.
    [[nodiscard]] MarkdownText trimmed() const;
    // Characters [start, start + length) with their attributes.
    [[nodiscard]] MarkdownText mid(qsizetype start, qsizetype length) const;

    friend bool operator==(const MarkdownText &, const MarkdownText &) = default;

private:
    QString m_text;
    QList<MarkdownTextSpan> m_spans;
};

} // namespace Bifold
