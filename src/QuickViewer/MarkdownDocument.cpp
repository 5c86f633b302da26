#include "MarkdownDocument.h"

#include "Bifold/Support/Cancellation.h"
#include "QuickViewer/MarkdownImageFiles.h"
#include "QuickViewer/MarkdownRuns.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace Bifold::MarkdownDocument {

namespace {

using Kind = MarkdownComponentKind;

// One or more consecutive runs of one block element, or one image.
struct Piece
{
    std::optional<MarkdownIntent> intent;
    MarkdownText text;
    std::optional<QUrl> imageURL;
    FileURL imageFile;
};

struct ListInfo
{
    int depth = 0;
    std::optional<int> ordinal;
};

struct RowReference
{
    int identity = 0;
    bool isHeader = false;
};

struct RowDraft
{
    int id = 0;
    bool isHeader = false;
    std::map<int, MarkdownText> cells;
};

[[nodiscard]] QList<int> identities(const std::optional<MarkdownIntent> &intent)
{
    QList<int> result;
    if (intent) {
        result.reserve(intent->size());
        for (const MarkdownComponent &component : *intent)
            result.append(component.identity);
    }
    return result;
}

// Consecutive runs of one block element become one piece, so inline styling never splits a
// block; an image is a piece of its own, which cuts the text around it in two.
[[nodiscard]] QList<Piece> pieces(QList<MarkdownRun> runs)
{
    QList<Piece> result;
    MarkdownText pendingText;
    std::optional<MarkdownIntent> pendingIntent;
    std::optional<QList<int>> pendingIdentities;

    const auto flush = [&] {
        if (pendingText.isEmpty())
            return;
        result.append({std::exchange(pendingIntent, std::nullopt),
                       std::exchange(pendingText, {}),
                       std::nullopt,
                       {}});
        pendingIdentities.reset();
    };

    for (MarkdownRun &run : runs) {
        if (run.imageURL) {
            flush();
            result.append({std::move(run.intent), std::move(run.text), std::move(run.imageURL),
                           std::move(run.imageFile)});
            continue;
        }
        QList<int> runIdentities = identities(run.intent);
        if (pendingIdentities && *pendingIdentities == runIdentities) {
            pendingText.append(run.text);
            continue;
        }
        flush();
        pendingIntent = std::move(run.intent);
        pendingIdentities = std::move(runIdentities);
        pendingText = std::move(run.text);
    }
    flush();
    return result;
}

[[nodiscard]] bool isContainer(Kind kind)
{
    switch (kind) {
    case Kind::listItem:
    case Kind::table:
    case Kind::tableRow:
    case Kind::orderedList:
    case Kind::unorderedList:
    case Kind::blockQuote:
    case Kind::tableHeaderRow:
        return true;
    case Kind::header:
    case Kind::codeBlock:
    case Kind::tableCell:
    case Kind::paragraph:
    case Kind::thematicBreak:
        break;
    }
    return false;
}

// The components with the innermost block element first, whichever order they came in.
[[nodiscard]] MarkdownIntent leafFirst(MarkdownIntent components)
{
    if (!components.isEmpty() && isContainer(components.first().kind) &&
        !isContainer(components.last().kind)) {
        std::ranges::reverse(components);
    }
    return components;
}

[[nodiscard]] bool hasKind(const MarkdownIntent &components, Kind kind)
{
    return std::ranges::any_of(
        components, [kind](const MarkdownComponent &component) { return component.kind == kind; });
}

[[nodiscard]] const MarkdownComponent *firstOf(const MarkdownIntent &components, Kind kind)
{
    const auto found = std::ranges::find_if(
        components, [kind](const MarkdownComponent &component) { return component.kind == kind; });
    return found == components.cend() ? nullptr : &*found;
}

[[nodiscard]] bool isCode(const MarkdownIntent &components)
{
    return hasKind(components, Kind::codeBlock);
}

[[nodiscard]] bool isRule(const MarkdownIntent &components)
{
    return hasKind(components, Kind::thematicBreak);
}

[[nodiscard]] std::optional<int> headerLevel(const MarkdownIntent &components)
{
    if (const MarkdownComponent *header = firstOf(components, Kind::header))
        return header->value;
    return std::nullopt;
}

[[nodiscard]] int quoteDepth(const MarkdownIntent &components)
{
    return static_cast<int>(std::count_if(
        components.cbegin(), components.cend(),
        [](const MarkdownComponent &component) { return component.kind == Kind::blockQuote; }));
}

// The depth counts every enclosing list; the ordinal is the innermost item's, and only when
// the innermost list is ordered.
[[nodiscard]] std::optional<ListInfo> listInfo(const MarkdownIntent &components)
{
    int depth = 0;
    bool sawItem = false;
    std::optional<int> firstOrdinal;
    std::optional<std::optional<int>> decided;
    for (const MarkdownComponent &component : components) {
        switch (component.kind) {
        case Kind::listItem:
            if (!sawItem)
                firstOrdinal = component.value;
            sawItem = true;
            break;
        case Kind::orderedList:
            ++depth;
            if (!decided)
                decided = sawItem ? firstOrdinal : std::nullopt;
            break;
        case Kind::unorderedList:
            ++depth;
            if (!decided)
                decided = std::optional<int>();
            break;
        default:
            break;
        }
    }
    if (depth > 0 && sawItem)
        return ListInfo{depth, decided.value_or(std::nullopt)};
    return std::nullopt;
}

[[nodiscard]] std::optional<int> tableIdentity(const std::optional<MarkdownIntent> &intent)
{
    if (!intent)
        return std::nullopt;
    if (const MarkdownComponent *table = firstOf(*intent, Kind::table))
        return table->identity;
    return std::nullopt;
}

// The index just after the last piece of the table that starts at start.
[[nodiscard]] qsizetype tableEnd(const QList<Piece> &all, qsizetype start)
{
    const std::optional<int> identity = tableIdentity(all[start].intent);
    if (!identity)
        return start + 1;
    for (qsizetype index = start + 1; index < all.size(); ++index) {
        if (tableIdentity(all[index].intent) != identity)
            return index;
    }
    return all.size();
}

[[nodiscard]] QList<MarkdownTableAlignment>
alignments(const MarkdownIntent &components,
           const QList<QList<MarkdownTableAlignment>> &tableAlignments)
{
    const MarkdownComponent *table = firstOf(components, Kind::table);
    if (!table || table->value < 0 || table->value >= tableAlignments.size())
        return {};
    return tableAlignments[table->value];
}

[[nodiscard]] std::optional<RowReference> row(const MarkdownIntent &components)
{
    for (const MarkdownComponent &component : components) {
        if (component.kind == Kind::tableRow)
            return RowReference{component.identity, false};
        if (component.kind == Kind::tableHeaderRow)
            return RowReference{component.identity, true};
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<int> column(const MarkdownIntent &components)
{
    if (const MarkdownComponent *cell = firstOf(components, Kind::tableCell))
        return cell->value;
    return std::nullopt;
}

[[nodiscard]] std::optional<MarkdownTable>
table(std::span<const Piece> slice, const QList<QList<MarkdownTableAlignment>> &tableAlignments)
{
    if (slice.empty() || !slice.front().intent)
        return std::nullopt;
    const QList<MarkdownTableAlignment> columnAlignments =
        alignments(*slice.front().intent, tableAlignments);

    QHash<int, RowDraft> drafts;
    QList<int> rowOrder;
    int highestColumn = -1;
    for (const Piece &piece : slice) {
        if (!piece.intent)
            continue;
        const std::optional<RowReference> rowReference = row(*piece.intent);
        const std::optional<int> cellColumn = column(*piece.intent);
        if (!rowReference || !cellColumn)
            continue;
        auto draft = drafts.find(rowReference->identity);
        if (draft == drafts.end()) {
            draft = drafts.insert(rowReference->identity,
                                  RowDraft{rowReference->identity, rowReference->isHeader, {}});
            rowOrder.append(rowReference->identity);
        }
        const MarkdownText text = piece.text.trimmed();
        const auto [cell, inserted] = draft->cells.try_emplace(*cellColumn, text);
        if (!inserted) {
            if (!cell->second.isEmpty() && !text.isEmpty())
                cell->second.append(QStringLiteral(" "));
            cell->second.append(text);
        }
        highestColumn = std::max(highestColumn, *cellColumn);
    }

    const qsizetype columns = std::max(columnAlignments.size(), qsizetype(highestColumn) + 1);
    if (columns == 0 || rowOrder.isEmpty())
        return std::nullopt;

    MarkdownTable result;
    result.rows.reserve(rowOrder.size());
    for (const int identity : rowOrder) {
        const RowDraft &draft = drafts[identity];
        MarkdownTableRow tableRow{draft.id, draft.isHeader, {}};
        tableRow.cells.reserve(columns);
        for (int index = 0; index < columns; ++index) {
            const auto cell = draft.cells.find(index);
            tableRow.cells.append({index,
                                   index < columnAlignments.size()
                                       ? columnAlignments[index]
                                       : MarkdownTableAlignment::leading,
                                   cell == draft.cells.end() ? MarkdownText() : cell->second});
        }
        result.rows.append(std::move(tableRow));
    }
    return result;
}

class Assembler
{
public:
    Assembler(const MarkdownRuns &runs, const std::stop_token &stop)
        : m_tableAlignments(runs.tableAlignments)
        , m_stop(stop)
    {}

    [[nodiscard]] QList<MarkdownBlock> assemble(const QList<Piece> &all)
    {
        QList<MarkdownBlock> blocks;
        qsizetype index = 0;
        while (index < all.size()) {
            throwIfCancelled(m_stop);
            const Piece &piece = all[index];
            if (piece.intent && hasKind(*piece.intent, Kind::table)) {
                const qsizetype end = tableEnd(all, index);
                if (std::optional<MarkdownTable> found =
                        table(std::span(all.constData() + index, static_cast<size_t>(end - index)),
                              m_tableAlignments)) {
                    blocks.append({static_cast<int>(blocks.size()), std::move(*found)});
                }
                index = end;
                continue;
            }
            if (std::optional<MarkdownBlock::Content> found = content(piece))
                blocks.append({static_cast<int>(blocks.size()), std::move(*found)});
            ++index;
        }
        return blocks;
    }

private:
    [[nodiscard]] std::optional<MarkdownBlock::Content> content(const Piece &piece)
    {
        const MarkdownText trimmed = piece.text.trimmed();
        if (piece.imageURL) {
            const QString &alt = trimmed.text();
            const bool isLocal = !piece.imageFile.isEmpty();
            if (!isLocal && alt.isEmpty())
                return std::nullopt;
            throwIfCancelled(m_stop);
            MarkdownBlock::Image image{alt, std::nullopt, {}};
            if (isLocal) {
                MarkdownImageFiles::Image file = m_images.image(piece.imageFile);
                image.data = std::move(file.data);
                image.size = file.size;
            }
            return image;
        }
        if (!piece.intent) {
            if (trimmed.isEmpty())
                return std::nullopt;
            return MarkdownBlock::Paragraph{trimmed};
        }

        const MarkdownIntent components = leafFirst(*piece.intent);
        if (isCode(components)) {
            QString code = piece.text.text();
            if (code.endsWith(u'\n'))
                code.chop(1);
            return MarkdownBlock::Code{code};
        }
        if (isRule(components))
            return MarkdownBlock::Rule{};
        if (trimmed.isEmpty())
            return std::nullopt;
        if (const std::optional<ListInfo> list = listInfo(components))
            return MarkdownBlock::ListItem{list->depth, list->ordinal, trimmed};
        if (const std::optional<int> level = headerLevel(components))
            return MarkdownBlock::Heading{*level, trimmed};
        if (const int depth = quoteDepth(components); depth >= 1)
            return MarkdownBlock::Quote{depth, trimmed};
        return MarkdownBlock::Paragraph{trimmed};
    }

    const QList<QList<MarkdownTableAlignment>> &m_tableAlignments;
    const std::stop_token &m_stop;
    MarkdownImageFiles m_images;
};

} // namespace

QList<MarkdownBlock> blocks(const QString &markdown, const FileURL &baseURL,
                            const std::stop_token &stop)
{
    throwIfCancelled(stop);
    if (markdown.isEmpty())
        return {};
    MarkdownRuns runs = parseMarkdownRuns(markdown, baseURL, stop);
    const QList<Piece> all = pieces(std::move(runs.runs));
    return Assembler(runs, stop).assemble(all);
}

} // namespace Bifold::MarkdownDocument
