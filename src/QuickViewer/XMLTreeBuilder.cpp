#include "QuickViewer/XMLTreeBuilder.h"

#include "QuickViewer/QuickViewerReadError.h"

#include <QStringView>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace Bifold {

namespace {

struct TextPosition
{
    qint64 line = 1;
    qint64 column = 1;
};

// How many bytes a UTF-16 code unit adds to the text's UTF-8 form: a surrogate pair makes four.
qint64 utf8Length(QChar unit)
{
    const char16_t c = unit.unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800 || unit.isSurrogate())
        return 2;
    return 3;
}

bool startsReference(QChar unit)
{
    const char16_t c = unit.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u':' || c == u'_' ||
           c == u'#';
}

// The line and UTF-8 byte column of the first "&" that is followed by nothing that could start
// a reference. It knows nothing of comments or CDATA sections: the parser says which error it
// met, this says where the first candidate for it stands.
std::optional<TextPosition> bareAmpersand(QStringView text)
{
    TextPosition position;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        if (unit == u'\n') {
            ++position.line;
            position.column = 1;
        } else if (unit == u'\r') {
            // CR LF is one line break, counted at the LF.
            if (index + 1 < text.size() && text[index + 1] == u'\n')
                continue;
            ++position.line;
            position.column = 1;
        } else if (unit == u'&' &&
                   (index + 1 == text.size() || !startsReference(text[index + 1]))) {
            return position;
        } else {
            position.column += utf8Length(unit);
        }
    }
    return std::nullopt;
}

QString positionedMessage(qint64 line, qint64 column, const QString &message)
{
    return QStringLiteral("Line ") + QString::number(line) + QStringLiteral(", column ") +
           QString::number(column) + QStringLiteral(": ") + message;
}

// Qt's error for an "&" followed by a character that starts no name: the reader stops just
// after that character.
bool isBareAmpersandError(const QXmlStreamReader &reader, QStringView text)
{
    const qint64 offset = reader.characterOffset();
    return reader.error() == QXmlStreamReader::NotWellFormedError && offset >= 2 &&
           offset <= text.size() && text[offset - 2] == u'&';
}

} // namespace

std::vector<XMLNode> XMLTreeBuilder::roots(const QString &text, TextEnd end)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd() && !m_failure) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            if (m_stack.size() == maximumDepth) {
                m_failure = ParseFailure{tr("Elements are nested more than 256 levels deep."),
                                         reader.lineNumber(), reader.columnNumber() + 1};
                break;
            }
            const QStringView qualifiedName = reader.qualifiedName();
            ElementDraft draft{m_nextID++,
                               (qualifiedName.isEmpty() ? reader.name() : qualifiedName).toString(),
                               {},
                               {}};
            const QXmlStreamAttributes attributes = reader.attributes();
            draft.attributes.reserve(static_cast<std::size_t>(attributes.size()));
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QStringView name = attribute.qualifiedName().isEmpty()
                                             ? attribute.name()
                                             : attribute.qualifiedName();
                draft.attributes.push_back({name.toString(), attribute.value().toString()});
            }
            // The parser refuses an attribute written twice, so the names are unique.
            std::ranges::sort(draft.attributes, {}, &XMLAttribute::name);
            m_stack.push_back(std::move(draft));
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            closeInnermostElement();
            break;
        case QXmlStreamReader::Characters:
            // CDATA sections come decoded, so they join the text around them.
            m_text.append(reader.text());
            break;
        case QXmlStreamReader::Comment: {
            flushText();
            QString comment = reader.text().trimmed().toString();
            if (!comment.isEmpty())
                append(XMLNode{m_nextID++, XMLNode::Comment{std::move(comment)}, std::nullopt});
            break;
        }
        default:
            // Processing instructions, the document type declaration and entity references
            // that resolve to nothing (an external entity) show nothing.
            break;
        }
    }

    if (!m_failure && !reader.hasError())
        return std::move(m_roots);

    if (!m_failure) {
        // A text cut at the read limit ends inside open elements: what was read up to the cut is
        // shown, as long as something was.
        const bool endsAtCut = end == TextEnd::cutAtReadLimit &&
                               reader.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                               reader.characterOffset() == text.size();
        if (endsAtCut && (!m_roots.empty() || !m_stack.empty())) {
            flushText();
            while (!m_stack.empty())
                closeInnermostElement();
            return std::move(m_roots);
        }
        const QString message = reader.errorString().trimmed();
        if (message.isEmpty())
            throw QuickViewerReadError(tr("This file is not XML."));
        m_failure = ParseFailure{message, reader.lineNumber(), reader.columnNumber() + 1};
        if (isBareAmpersandError(reader, text)) {
            if (const std::optional<TextPosition> bare = bareAmpersand(text)) {
                m_failure->line = bare->line;
                m_failure->column = bare->column;
            }
        }
    }
    throw QuickViewerReadError(
        positionedMessage(m_failure->line, m_failure->column, m_failure->message));
}

void XMLTreeBuilder::flushText()
{
    QString text = m_text.trimmed();
    m_text.clear();
    if (!text.isEmpty())
        append(XMLNode{m_nextID++, XMLNode::Text{std::move(text)}, std::nullopt});
}

void XMLTreeBuilder::append(XMLNode node)
{
    if (m_stack.empty())
        m_roots.push_back(std::move(node));
    else
        m_stack.back().children.push_back(std::move(node));
}

void XMLTreeBuilder::closeInnermostElement()
{
    if (m_stack.empty())
        return;
    ElementDraft draft = std::move(m_stack.back());
    m_stack.pop_back();
    std::optional<std::vector<XMLNode>> children;
    if (!draft.children.empty())
        children = std::move(draft.children);
    append(XMLNode{draft.id, XMLNode::Element{std::move(draft.name), std::move(draft.attributes)},
                   std::move(children)});
}

} // namespace Bifold
