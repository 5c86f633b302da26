#include "QuickViewer/XMLTreeBuilder.h"

#include "QuickViewer/QuickViewerReadError.h"

#include <QHash>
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

// How many characters of text and attribute values the entities a document declares in its
// internal subset may produce, at most. Qt bounds each entity's expansion, but not how often an
// entity is used: a file of a few hundred kilobytes that uses a 4,000-character entity every few
// bytes expands to gigabytes. Real documents stay far below this.
constexpr qint64 maximumEntityExpansion = qint64{64} * 1024 * 1024;

bool isReferenceNameEnd(QChar unit)
{
    return unit.isSpace() || unit == u'<' || unit == u'&' || unit == u'"' || unit == u'\'';
}

// An upper bound of what the references to the declared entities in `text` expand to: an
// entity whose value refers to no other entity expands to its value, any other one to at most
// the reader's limit. External entities expand to nothing. Stops counting past the maximum.
qint64 declaredEntityExpansion(QStringView text, const QXmlStreamEntityDeclarations &declarations,
                               qint64 expansionLimit)
{
    QHash<QString, qint64> lengths;
    for (const QXmlStreamEntityDeclaration &declaration : declarations) {
        if (!declaration.systemId().isEmpty() || !declaration.publicId().isEmpty())
            continue;
        const QStringView value = declaration.value();
        lengths.insert(declaration.name().toString(),
                       value.contains(u'&') ? expansionLimit : value.size());
    }
    if (lengths.isEmpty())
        return 0;
    constexpr qsizetype longestName = 256;
    qint64 total = 0;
    for (qsizetype ampersand = text.indexOf(u'&');
         ampersand >= 0 && total <= maximumEntityExpansion;
         ampersand = text.indexOf(u'&', ampersand + 1)) {
        qsizetype end = ampersand + 1;
        while (end < text.size() && end - ampersand <= longestName && text[end] != u';' &&
               !isReferenceNameEnd(text[end]))
            ++end;
        if (end == text.size() || text[end] != u';')
            continue;
        const auto length =
            lengths.constFind(text.sliced(ampersand + 1, end - ampersand - 1).toString());
        if (length != lengths.constEnd())
            total += *length;
    }
    return total;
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
        case QXmlStreamReader::DTD:
            if (declaredEntityExpansion(QStringView(text).sliced(reader.characterOffset()),
                                        reader.entityDeclarations(),
                                        reader.entityExpansionLimit()) > maximumEntityExpansion)
                m_failure = ParseFailure{
                    QCoreApplication::translate(
                        "QXmlStream",
                        "Entity expands to more characters than the entity expansion limit."),
                    reader.lineNumber(), reader.columnNumber() + 1};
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
