#pragma once

#include "QuickViewer/XMLAttribute.h"
#include "QuickViewer/XMLNode.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace Bifold {

// Reads an XML text into the nodes the preview shows: elements (qualified names, attributes
// sorted by name), trimmed text with CDATA sections merged into it, and non-empty comments.
// Processing instructions and the document type declaration show nothing; an external entity
// or DTD is never opened, and internal entities stop expanding at QXmlStreamReader's limit. Used
// for one parse; any thread.
class XMLTreeBuilder
{
    Q_DECLARE_TR_FUNCTIONS(XMLTreeBuilder)

public:
    // How the text ends: where the file ends, or where the reader stopped reading it.
    enum class TextEnd { complete, cutAtReadLimit };

    // Elements nested deeper than this are refused (no real document comes near it), so that
    // everything that walks the tree may recurse.
    static constexpr int maximumDepth = 256;

    // The top-level nodes of the text. Throws QuickViewerReadError with "Line L, column C: "
    // followed by the parser's message when the text is not well-formed; an ampersand that
    // starts no name is placed at the first such "&" in the text, in UTF-8 byte columns. A text
    // cut at the read limit that is well-formed up to the cut gives the nodes read so far, the
    // elements left open closed at the cut.
    [[nodiscard]] std::vector<XMLNode> roots(const QString &text, TextEnd end = TextEnd::complete);

private:
    struct ElementDraft
    {
        qint64 id = 0;
        QString name;
        std::vector<XMLAttribute> attributes;
        std::vector<XMLNode> children;
    };
    struct ParseFailure
    {
        QString message;
        qint64 line = 0;
        qint64 column = 0;
    };

    void flushText();
    void append(XMLNode node);
    void closeInnermostElement();

    qint64 m_nextID = 0;
    std::vector<ElementDraft> m_stack;
    std::vector<XMLNode> m_roots;
    QString m_text;
    std::optional<ParseFailure> m_failure;
};

} // namespace Bifold
