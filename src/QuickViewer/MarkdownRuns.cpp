/*
 * Parses Markdown with md4c and flattens it into a list of text and image runs, each carrying the
 * chain of blocks around it. The entry function drops a byte-order mark and hands UTF-8 to a
 * collector, whose callbacks all pass through one guard for errors and cancellation. Block
 * callbacks maintain the open-block stack and the intent in step, span callbacks maintain the
 * inline state, and text callbacks read both to fill the current run. Finished runs gather in the
 * result, which parse() moves out, so a collector serves one parse.
 */
#include "MarkdownRuns.h"

#include "Bifold/Support/DiskErrors.h"
#include "QuickViewer/MarkdownEntities.h"
#include "QuickViewer/QuickViewerReadError.h"

#include <QCoreApplication>

#include <md4c.h>

#include <cstdint>
#include <exception>
#include <ranges>
#include <string_view>
#include <vector>

namespace Bifold {

namespace {

constexpr char16_t replacementCharacter = u'\uFFFD';
// Breaks the line without ending the paragraph, so a hard break stays inside its run.
constexpr char16_t lineSeparator = u'\u2028';

[[nodiscard]] QString utf8Text(const MD_CHAR *text, MD_SIZE size)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(size));
}

// A character reference as md4c hands it over, "&" and ";" included. Numeric references follow
// CommonMark: zero, a surrogate or a value beyond Unicode gives U+FFFD. A name the HTML list does
// not hold stays as written.
[[nodiscard]] QString decodedEntity(std::string_view entity)
{
    QString literal = QString::fromUtf8(entity.data(), static_cast<qsizetype>(entity.size()));
    // Three characters is the shortest reference with a body, so body.front() below has something
    // to read.
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';')
        return literal;
    const std::string_view body = entity.substr(1, entity.size() - 2);
    if (body.front() != '#')
        return namedEntityText(body).value_or(literal);

    // "&#x41;" has the body "#x41" and the digits "41", giving 4 * 16 + 1 = 65, the letter A;
    // "&#65;" reaches the same value in base 10.
    const bool isHex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(isHex ? 2 : 1);
    // "&#;" and "&#x;" have no digits and stay as written.
    if (digits.empty())
        return literal;
    uint64_t value = 0;
    for (const char digit : digits) {
        int digitValue = -1;
        if (digit >= '0' && digit <= '9')
            digitValue = digit - '0';
        else if (isHex && digit >= 'a' && digit <= 'f')
            digitValue = digit - 'a' + 10;
        else if (isHex && digit >= 'A' && digit <= 'F')
            digitValue = digit - 'A' + 10;
        if (digitValue < 0)
            return literal;
        value = value * (isHex ? 16 : 10) + static_cast<uint64_t>(digitValue);
        // Stopping here keeps long digit strings from overflowing: the value was at most 0x10FFFF
        // before this digit. "&#99999999;" stops at its seventh 9 and becomes U+FFFD below.
        if (value > 0x10FFFF)
            break;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return QString(QChar(replacementCharacter));
    const auto codePoint = static_cast<char32_t>(value);
    return QString::fromUcs4(&codePoint, 1);
}

// An attribute of a span (a link's target, an image's source), its entities decoded.
[[nodiscard]] QString attributeText(const MD_ATTRIBUTE &attribute)
{
    QString result;
    // md4c ends the offsets with one equal to size, which both stops the loop and makes index + 1
    // readable. "a&amp;b" has size 7 and offsets 0, 1, 6, 7: three pieces that join to "a&b". An
    // empty attribute gives an empty string.
    for (int index = 0; attribute.substr_offsets[index] < attribute.size; ++index) {
        const MD_OFFSET start = attribute.substr_offsets[index];
        const MD_OFFSET end = attribute.substr_offsets[index + 1];
        const std::string_view piece(attribute.text + start, end - start);
        switch (attribute.substr_types[index]) {
        case MD_TEXT_ENTITY:
            result.append(decodedEntity(piece));
            break;
        case MD_TEXT_NULLCHAR:
            result.append(QChar(replacementCharacter));
            break;
        default:
            result.append(utf8Text(piece.data(), static_cast<MD_SIZE>(piece.size())));
            break;
        }
    }
    return result;
}

// A column without a stated alignment counts as left-aligned, so both give leading.
[[nodiscard]] MarkdownTableAlignment tableAlignment(MD_ALIGN align)
{
    switch (align) {
    case MD_ALIGN_CENTER:
        return MarkdownTableAlignment::center;
    case MD_ALIGN_RIGHT:
        return MarkdownTableAlignment::trailing;
    case MD_ALIGN_DEFAULT:
    case MD_ALIGN_LEFT:
        break;
    }
    return MarkdownTableAlignment::leading;
}

// Turns md4c's callbacks into runs. Block callbacks keep a stack of the entered blocks; each
// text callback adds to the run of the innermost block, so a run never crosses a block's
// border, while inline spans only change the attributes of the characters they cover.
class RunCollector
{
public:
    RunCollector(const FileURL &baseURL, const std::stop_token &stop,
                 const std::function<void()> &onCallback)
        : m_baseURL(baseURL.toQUrl())
        , m_stop(stop)
        , m_onCallback(onCallback)
    {}

    [[nodiscard]] MarkdownRuns parse(const QByteArray &utf8)
    {
        MD_PARSER parser{};
        // Tables and strikethrough are extensions to CommonMark. Without HTML support md4c passes
        // raw tags on as ordinary text, so they show as written.
        parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
        // The lambdas capture nothing, so they convert to C function pointers; self is the
        // collector given to md_parse below.
        parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            return static_cast<RunCollector *>(self)->guarded(
                [&](RunCollector &collector) { collector.enterBlock(type, detail); });
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void *, void *self) {
            return static_cast<RunCollector *>(self)->guarded(
                [&](RunCollector &collector) { collector.leaveBlock(type); });
        };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
            return static_cast<RunCollector *>(self)->guarded(
                [&](RunCollector &collector) { collector.enterSpan(type, detail); });
        };
        parser.leave_span = [](MD_SPANTYPE type, void *, void *self) {
            return static_cast<RunCollector *>(self)->guarded(
                [&](RunCollector &collector) { collector.leaveSpan(type); });
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
            return static_cast<RunCollector *>(self)->guarded(
                [&](RunCollector &collector) { collector.addText(type, text, size); });
        };

        const int outcome =
            md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, this);
        // The order of the checks matters: a kept error and a stop both make md_parse return
        // non-zero too, so testing outcome first would report either of them as unreadable
        // Markdown.
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_stop.stop_requested())
            throw OperationCancelled();
        if (outcome != 0) {
            throw QuickViewerReadError(
                QCoreApplication::translate("MarkdownDocument", "The Markdown could not be read."));
        }
        closeRun();
        return std::move(m_result);
    }

private:
    // An entered block with what its children need to know.
    struct OpenBlock
    {
        MD_BLOCKTYPE type = MD_BLOCK_DOC;
        // Tells leaveBlock() whether this block put a component in front of m_intent that has to
        // come out again. The document, table head and table body add none.
        bool hasComponent = false;
        int childCount = 0;   // list items of a list, cells of a table row
        int firstOrdinal = 1; // of a list
        int tableIndex = -1;  // of a table
        bool hasText = false; // of a code block
    };

    // Runs one callback; a non-zero result makes md4c stop. Nothing may be thrown through md4c's
    // C frames, so an error is kept for parse() to rethrow.
    template <typename Step> int guarded(Step step) noexcept
    {
        // After an error or a stop no further step runs, so the first error is the one kept.
        // onCallback runs inside the same try, so what it throws ends the parse as well.
        if (m_error || m_stop.stop_requested())
            return 1;
        try {
            step(*this);
            if (m_onCallback)
                m_onCallback();
        } catch (...) {
            m_error = std::current_exception();
            return 1;
        }
        return 0;
    }

    // Opens a block that shows in the intent. Components go in front, so the innermost comes
    // first: "> a" gives the paragraph with identity 1, then the quote with identity 0. A fresh
    // identity for each block keeps two neighbouring paragraphs apart although their kinds are
    // equal.
    void pushComponent(OpenBlock block, MarkdownComponentKind kind, int value = 0)
    {
        block.hasComponent = true;
        m_open.push_back(block);
        m_intent.prepend({kind, m_nextIdentity++, value});
    }

    // Searches from the top of the stack, so a nested block is found before an outer one of its
    // type. The pointer leads into m_open and must not be used after the next push, which may move
    // the elements.
    [[nodiscard]] OpenBlock *innermost(MD_BLOCKTYPE type)
    {
        for (auto &block : std::views::reverse(m_open)) {
            if (block.type == type)
                return &block;
        }
        return nullptr;
    }

    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        // Text gathered so far belongs to the enclosing block. In "- a" with a nested list below
        // it, the run "a" must end before the nested list changes the intent.
        closeRun();
        const OpenBlock block{.type = type};
        switch (type) {
        case MD_BLOCK_DOC:
        case MD_BLOCK_TBODY:
            m_open.push_back(block);
            break;
        case MD_BLOCK_THEAD:
            m_open.push_back(block);
            // Rows and cells read this flag, since the head itself leaves no component in the
            // intent.
            m_inTableHead = true;
            break;
        case MD_BLOCK_QUOTE:
            pushComponent(block, MarkdownComponentKind::blockQuote);
            break;
        case MD_BLOCK_UL:
            pushComponent(block, MarkdownComponentKind::unorderedList);
            break;
        case MD_BLOCK_OL: {
            OpenBlock list = block;
            list.firstOrdinal = static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start);
            pushComponent(list, MarkdownComponentKind::orderedList);
            break;
        }
        case MD_BLOCK_LI: {
            int ordinal = 1;
            if (!m_open.empty() &&
                (m_open.back().type == MD_BLOCK_OL || m_open.back().type == MD_BLOCK_UL)) {
                OpenBlock &list = m_open.back();
                // A list starting at 3 numbers its items 3, 4, 5. An unordered list keeps
                // firstOrdinal at 1 and counts from there.
                ordinal = list.firstOrdinal + list.childCount++;
            }
            pushComponent(block, MarkdownComponentKind::listItem, ordinal);
            break;
        }
        case MD_BLOCK_HR:
            pushComponent(block, MarkdownComponentKind::thematicBreak);
            break;
        case MD_BLOCK_H:
            pushComponent(block, MarkdownComponentKind::header,
                          static_cast<int>(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level));
            break;
        case MD_BLOCK_CODE:
            pushComponent(block, MarkdownComponentKind::codeBlock);
            break;
        case MD_BLOCK_HTML:
        case MD_BLOCK_P:
            pushComponent(block, MarkdownComponentKind::paragraph);
            break;
        case MD_BLOCK_TABLE: {
            const auto columns =
                static_cast<qsizetype>(static_cast<MD_BLOCK_TABLE_DETAIL *>(detail)->col_count);
            OpenBlock table = block;
            // The index is the place of the entry appended next: 0 for the first table, 1 for the
            // second. It is also the component's value, which leads from a run back to its table's
            // alignments.
            table.tableIndex = static_cast<int>(m_result.tableAlignments.size());
            m_result.tableAlignments.append(
                QList<MarkdownTableAlignment>(columns, MarkdownTableAlignment::leading));
            pushComponent(table, MarkdownComponentKind::table, table.tableIndex);
            break;
        }
        case MD_BLOCK_TR:
            pushComponent(block, m_inTableHead ? MarkdownComponentKind::tableHeaderRow
                                               : MarkdownComponentKind::tableRow);
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            OpenBlock *row = innermost(MD_BLOCK_TR);
            // Cells count from 0 within their row. The row pointer is used up here, before
            // pushComponent() below grows the stack.
            const int column = row ? row->childCount++ : 0;
            if (m_inTableHead) {
                const OpenBlock *table = innermost(MD_BLOCK_TABLE);
                // Only header cells set a column's alignment, replacing the leading default. The
                // size check keeps the index inside the list made from md4c's column count.
                if (table && column < m_result.tableAlignments[table->tableIndex].size()) {
                    m_result.tableAlignments[table->tableIndex][column] =
                        tableAlignment(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align);
                }
            }
            pushComponent(block, MarkdownComponentKind::tableCell, column);
            break;
        }
        }
    }

    void leaveBlock(MD_BLOCKTYPE type)
    {
        Q_ASSERT_X(!m_open.empty() && m_open.back().type == type, "RunCollector::leaveBlock",
                   "md4c leaves blocks in the order it entered them");
        // md4c sends no text for a thematic break or an empty code block; one line feed keeps
        // them in the document.
        if (type == MD_BLOCK_HR || (type == MD_BLOCK_CODE && !m_open.back().hasText))
            addRunText(QStringLiteral("\n"));
        // The run closes after a line feed may have been added and before the component goes, so
        // that line feed still carries this block's intent.
        closeRun();
        if (type == MD_BLOCK_THEAD)
            m_inTableHead = false;
        // Undoes the prepend of pushComponent(); the closed run keeps its own copy of the intent.
        if (m_open.back().hasComponent)
            m_intent.removeFirst();
        m_open.pop_back();
    }

    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        // The spans are counted rather than flagged because they nest: in "*a *b* c*" the inner
        // end takes m_emphasis from 2 to 1, and " c" stays emphasized.
        if (m_imageDepth > 0) {
            // Spans inside an image's alt text leave it plain; nested images add their alt.
            if (type == MD_SPAN_IMG)
                ++m_imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM:
            ++m_emphasis;
            break;
        case MD_SPAN_STRONG:
            ++m_strong;
            break;
        case MD_SPAN_CODE:
            ++m_code;
            break;
        case MD_SPAN_DEL:
            ++m_strikethrough;
            break;
        case MD_SPAN_A:
            m_links.append(attributeText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href));
            break;
        case MD_SPAN_IMG:
            // An image gets a run of its own: "a ![b](c) d" gives the runs "a ", the image with
            // alt "b", and " d", all with the same intent.
            closeRun();
            ++m_imageDepth;
            m_imageSource = attributeText(static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src);
            m_imageAlt.clear();
            break;
        default:
            break;
        }
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        if (m_imageDepth > 0) {
            // Only the end of the outermost image adds a run; a nested one just lowers the depth,
            // and its text is already part of the alt.
            if (type == MD_SPAN_IMG && --m_imageDepth == 0)
                addImageRun();
            return;
        }
        switch (type) {
        case MD_SPAN_EM:
            --m_emphasis;
            break;
        case MD_SPAN_STRONG:
            --m_strong;
            break;
        case MD_SPAN_CODE:
            --m_code;
            break;
        case MD_SPAN_DEL:
            --m_strikethrough;
            break;
        case MD_SPAN_A:
            if (!m_links.isEmpty())
                m_links.removeLast();
            break;
        default:
            break;
        }
    }

    void addText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size)
    {
        QString characters;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            characters = QChar(replacementCharacter);
            break;
        case MD_TEXT_BR:
            characters = QChar(lineSeparator);
            break;
        // A line break in the source only wraps the text, so the words on either side are joined
        // by a space.
        case MD_TEXT_SOFTBR:
            characters = QStringLiteral(" ");
            break;
        case MD_TEXT_ENTITY:
            characters = decodedEntity(std::string_view(text, size));
            break;
        default:
            characters = utf8Text(text, size);
            break;
        }
        // Alt text is kept apart from the runs until leaveSpan() closes the image.
        if (m_imageDepth > 0) {
            m_imageAlt.append(characters);
            return;
        }
        // Tells leaveBlock() that this code block needs no line feed to stay in the document.
        if (!m_open.empty() && m_open.back().type == MD_BLOCK_CODE)
            m_open.back().hasText = true;
        addRunText(characters);
    }

    [[nodiscard]] MarkdownInlineAttributes attributes() const
    {
        MarkdownInlineAttributes result;
        result.styles.setFlag(MarkdownInlineStyle::emphasis, m_emphasis > 0);
        result.styles.setFlag(MarkdownInlineStyle::strong, m_strong > 0);
        result.styles.setFlag(MarkdownInlineStyle::code, m_code > 0);
        result.styles.setFlag(MarkdownInlineStyle::strikethrough, m_strikethrough > 0);
        // The address is stored as written, with its entities decoded; unlike an image's source it
        // is not resolved against the base.
        if (!m_links.isEmpty())
            result.link = m_links.last();
        return result;
    }

    void addRunText(const QString &characters)
    {
        // A run opens at its first text and copies the intent of that moment. Later pieces join it
        // with their own attributes, so "a *b*" is one run with a plain and an emphasized part.
        if (!m_run) {
            m_run.emplace();
            m_run->intent = m_intent;
        }
        m_run->text.append(characters, attributes());
    }

    void closeRun()
    {
        if (m_run && !m_run->text.isEmpty())
            m_result.runs.append(std::move(*m_run));
        // Moving the run out leaves the optional engaged, so without the reset the next text would
        // join a moved-from run instead of opening one with the current intent.
        m_run.reset();
    }

    // Adds the image even when its alt text is empty, where closeRun() would drop an empty text
    // run. The styles and link of surrounding spans are not applied to the alt text.
    void addImageRun()
    {
        MarkdownRun image;
        image.intent = m_intent;
        image.text = MarkdownText(m_imageAlt);
        const QUrl url = m_baseURL.resolved(QUrl(m_imageSource));
        if (url.isLocalFile())
            image.imageFile = FileURL::fromQUrl(url);
        image.imageURL = url;
        m_result.runs.append(std::move(image));
    }

    const QUrl m_baseURL;
    // This and m_onCallback refer to the caller's objects, which must outlive the collector.
    const std::stop_token &m_stop;
    const std::function<void()> &m_onCallback;
    std::exception_ptr m_error;

    MarkdownRuns m_result;
    std::vector<OpenBlock> m_open;
    // Components of the open blocks, innermost first; changed only together with m_open.
    MarkdownIntent m_intent;
    int m_nextIdentity = 0;
    bool m_inTableHead = false;
    std::optional<MarkdownRun> m_run;

    int m_emphasis = 0;
    int m_strong = 0;
    int m_code = 0;
    int m_strikethrough = 0;
    QStringList m_links;

    int m_imageDepth = 0;
    QString m_imageSource;
    QString m_imageAlt;
};

} // namespace

MarkdownRuns parseMarkdownRuns(const QString &markdown, const FileURL &baseURL,
                               const std::stop_token &stop, const std::function<void()> &onCallback)
{
    // md4c keeps a byte-order mark as text, which would turn "# Title" into a paragraph.
    const QStringView text =
        markdown.startsWith(u'\uFEFF') ? QStringView(markdown).mid(1) : QStringView(markdown);
    RunCollector collector(baseURL, stop, onCallback);
    return collector.parse(text.toUtf8());
}

} // namespace Bifold
