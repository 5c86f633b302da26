// Which items a file action, a drag or a drop concerns, and where dropped items would go. All
// of this is computed from the listing; only the drop proposal keeps state (a one-entry cache
// and the folders resolved for the drag), and it leaves the disk to threads of their own.

#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Support/Worker.h"
#include "FilePanelViewModel.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace Bifold {

namespace {

[[nodiscard]] bool isItem(const PanelRow &row)
{
    return row.kind == PanelRow::Kind::directory || row.kind == PanelRow::Kind::file;
}

[[nodiscard]] const SearchHit *hitWithID(const SearchListing &listing, const QString &id)
{
    const auto found =
        std::ranges::find_if(listing.hits, [&](const SearchHit &hit) { return hit.id() == id; });
    return found == listing.hits.cend() ? nullptr : &*found;
}

[[nodiscard]] QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QList<QString> FilePanelViewModel::directoryTransferNames() const
{
    // Marked hidden entries count: they were chosen while shown and are still sources.
    QList<QString> names;
    for (const DirectoryItem &entry : m_cachedEntries) {
        if (m_selectedIDs.contains(entry.name))
            names.append(entry.name);
    }
    if (names.isEmpty() && m_cursorID) {
        const bool isEntry = std::ranges::any_of(
            m_cachedEntries, [&](const DirectoryItem &entry) { return entry.name == *m_cursorID; });
        if (isEntry)
            names.append(*m_cursorID);
    }
    return names;
}

QList<FileURL> FilePanelViewModel::transferURLs() const
{
    QList<FileURL> urls;
    if (m_diskSpace)
        return urls;
    if (const FileURL *folder = m_location.directoryURL()) {
        for (const QString &name : directoryTransferNames())
            urls.append(folder->appending(name));
    } else if (const SearchListing *listing = m_location.searchListing()) {
        // The hits are consulted, not the rows, so a marked hidden hit is still a source; once
        // anything is marked the cursor no longer counts.
        if (!m_selectedIDs.isEmpty()) {
            for (const SearchHit &hit : listing->hits) {
                if (m_selectedIDs.contains(hit.id()))
                    urls.append(hit.url);
            }
        } else if (m_cursorID) {
            if (const SearchHit *hit = hitWithID(*listing, *m_cursorID))
                urls.append(hit->url);
        }
    }
    return urls;
}

std::optional<FileURL> FilePanelViewModel::cursorFileURL() const
{
    if (!m_cursorID)
        return std::nullopt;
    if (const FileURL *folder = m_location.directoryURL()) {
        const auto found = std::ranges::find_if(
            m_cachedEntries, [&](const DirectoryItem &entry) { return entry.name == *m_cursorID; });
        if (found == m_cachedEntries.cend() || found->isDirectory)
            return std::nullopt;
        return folder->appending(found->name);
    }
    if (const SearchListing *listing = m_location.searchListing()) {
        const SearchHit *hit = hitWithID(*listing, *m_cursorID);
        if (hit == nullptr || hit->isDirectory)
            return std::nullopt;
        return hit->url;
    }
    return std::nullopt;
}

std::optional<QString> FilePanelViewModel::cursorFileName() const
{
    if (!m_cursorID || !m_location.isDirectory())
        return std::nullopt;
    const bool isEntry = std::ranges::any_of(
        m_cachedEntries, [&](const DirectoryItem &entry) { return entry.name == *m_cursorID; });
    return isEntry ? m_cursorID : std::nullopt;
}

std::optional<FileURL> FilePanelViewModel::cursorRenameURL() const
{
    if (const FileURL *folder = m_location.directoryURL()) {
        if (const std::optional<QString> name = cursorFileName())
            return folder->appending(*name);
        return std::nullopt;
    }
    if (const SearchListing *listing = m_location.searchListing()) {
        if (!m_cursorID)
            return std::nullopt;
        if (const SearchHit *hit = hitWithID(*listing, *m_cursorID))
            return hit->url;
    }
    return std::nullopt;
}

std::optional<FileURL> FilePanelViewModel::rowURL(const PanelRow &row) const
{
    if (row.fileURL)
        return row.fileURL;
    switch (row.kind) {
    case PanelRow::Kind::directory:
    case PanelRow::Kind::file:
        if (const FileURL *folder = m_location.directoryURL())
            return folder->appending(row.id);
        return std::nullopt;
    case PanelRow::Kind::volume:
        return row.volumeURL;
    case PanelRow::Kind::parent:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<FilePanelViewModel::MoveGroup>
FilePanelViewModel::sameFolderGroup(const QList<PanelRow> &rows) const
{
    if (rows.isEmpty())
        return std::nullopt;
    QList<FileURL> urls;
    urls.reserve(rows.size());
    for (const PanelRow &row : rows) {
        std::optional<FileURL> url = rowURL(row);
        if (!url)
            return std::nullopt;
        urls.append(std::move(*url));
    }
    // Search hits from different folders cannot be moved into one new folder.
    const FileURL directory = urls.first().deletingLastPathComponent();
    const QString parentPath = directory.canonicalPath();
    for (const FileURL &url : urls) {
        if (url.deletingLastPathComponent().canonicalPath() != parentPath)
            return std::nullopt;
    }
    return MoveGroup{.directory = directory, .sources = std::move(urls)};
}

std::optional<FilePanelViewModel::MoveGroup> FilePanelViewModel::moveToNewFolderKeyTarget() const
{
    QList<PanelRow> marked;
    for (const PanelRow &row : std::as_const(m_rows)) {
        if (isItem(row) && m_selectedIDs.contains(row.id))
            marked.append(row);
    }
    if (marked.size() >= 2)
        return sameFolderGroup(marked);
    // A single folder is never moved into a new folder of its own.
    if (marked.size() == 1) {
        if (marked.first().kind == PanelRow::Kind::file)
            return sameFolderGroup(marked);
        return std::nullopt;
    }
    if (!m_cursorID)
        return std::nullopt;
    const std::optional<qsizetype> index = rowIndex(*m_cursorID);
    if (!index || m_rows.at(*index).kind != PanelRow::Kind::file)
        return std::nullopt;
    return sameFolderGroup({m_rows.at(*index)});
}

std::optional<FilePanelViewModel::MoveGroup>
FilePanelViewModel::selectedMoveGroup(const PanelRow &row) const
{
    if (!isItem(row) || !m_selectedIDs.contains(row.id))
        return std::nullopt;
    QList<PanelRow> marked;
    for (const PanelRow &current : std::as_const(m_rows)) {
        if (isItem(current) && m_selectedIDs.contains(current.id))
            marked.append(current);
    }
    if (marked.size() > 1)
        return sameFolderGroup(marked);
    return std::nullopt;
}

std::optional<FilePanelViewModel::MoveGroup>
FilePanelViewModel::moveToNewFolderTarget(const PanelRow &row) const
{
    if (std::optional<MoveGroup> group = selectedMoveGroup(row))
        return group;
    if (row.kind != PanelRow::Kind::file)
        return std::nullopt;
    std::optional<FileURL> url = rowURL(row);
    if (!url)
        return std::nullopt;
    return MoveGroup{.directory = url->deletingLastPathComponent(), .sources = {*url}};
}

QList<FileURL> FilePanelViewModel::dragURLs(const PanelRow &row) const
{
    if (m_diskSpace || !isItem(row))
        return {};
    const std::optional<FileURL> dragged = rowURL(row);
    if (!dragged)
        return {};
    if (!m_selectedIDs.contains(row.id))
        return {*dragged};
    // The row under the pointer leads; the other marked visible rows follow in listing order.
    const QString draggedPath = dragged->canonicalPath();
    QList<FileURL> urls;
    for (const PanelRow &current : std::as_const(m_rows)) {
        if (!isItem(current) || !m_selectedIDs.contains(current.id))
            continue;
        std::optional<FileURL> url = rowURL(current);
        if (!url)
            continue;
        if (url->canonicalPath() == draggedPath)
            urls.prepend(std::move(*url));
        else
            urls.append(std::move(*url));
    }
    if (urls.isEmpty())
        return {*dragged};
    return urls;
}

std::optional<FileURL> FilePanelViewModel::dropDirectory(const std::optional<PanelRow> &row) const
{
    if (m_diskSpace)
        return std::nullopt;
    const FileURL *folder = m_location.directoryURL();
    if (!row) {
        if (folder == nullptr)
            return std::nullopt;
        return *folder;
    }
    switch (row->kind) {
    case PanelRow::Kind::parent:
        if (folder == nullptr)
            return std::nullopt;
        return folder->deletingLastPathComponent();
    case PanelRow::Kind::file:
        return std::nullopt;
    case PanelRow::Kind::directory:
    case PanelRow::Kind::volume:
        return rowURL(*row);
    }
    return std::nullopt;
}

std::optional<PanelDropProposal>
FilePanelViewModel::dropProposal(const QList<FileURL> &urls, const std::optional<PanelRow> &row,
                                 bool option, bool allowsCopy, bool allowsMove)
{
    // The view asks on every drag update; the key is built without touching the disk, so a
    // repeated question costs one comparison. A new one looks the folders up in the drag's
    // memo: resolving links on the main thread would cost one resolution per source for every
    // row crossed, and a hung mount would freeze the window.
    QStringList paths;
    paths.reserve(urls.size());
    for (const FileURL &url : urls)
        paths.append(url.canonicalPath());
    const QString key = QStringList{flag(option), flag(allowsCopy), flag(allowsMove),
                                    row ? row->id : QString(), paths.join(u'\n')}
                            .join(u'|');
    if (m_lastDropKey == key)
        return m_lastDropProposal;

    const auto propose = [&]() -> std::optional<PanelDropProposal> {
        if (m_diskSpace)
            return std::nullopt;
        const std::optional<FileURL> onRow = row ? dropDirectory(row) : std::nullopt;
        const std::optional<FileURL> destination = onRow ? onRow : dropDirectory(std::nullopt);
        if (!destination)
            return std::nullopt;
        const auto resolved = [this](const FileURL &folder) { return resolvedDropFolder(folder); };
        if (PanelListing::dropSources(urls, *destination, resolved).isEmpty())
            return std::nullopt;
        const std::optional<PanelDragKind> kind =
            PanelListing::dragKind(option, allowsCopy, allowsMove);
        if (!kind)
            return std::nullopt;
        // A drop that falls back to the shown folder highlights the whole panel.
        return PanelDropProposal{.destination = *destination,
                                 .highlightRowID =
                                     onRow ? std::optional<QString>(row->id) : std::nullopt,
                                 .kind = *kind};
    };
    m_lastDropKey = key;
    m_lastDropProposal = propose();
    return m_lastDropProposal;
}

void FilePanelViewModel::resetDropProposal()
{
    m_lastDropKey.reset();
    m_lastDropProposal.reset();
    m_resolvedDropFolders.clear();
    m_resolvingDropFolders.clear();
    ++m_dropGeneration;
}

QString FilePanelViewModel::resolvedDropFolder(const FileURL &folder)
{
    QString written = folder.canonicalPath();
    if (const auto found = m_resolvedDropFolders.constFind(written);
        found != m_resolvedDropFolders.cend())
        return *found;
    if (!m_resolvingDropFolders.contains(written)) {
        m_resolvingDropFolders.insert(written);
        [[maybe_unused]] const QCoro::Task<> started = resolveDropFolder(folder, m_dropGeneration);
    }
    return written;
}

QCoro::Task<> FilePanelViewModel::resolveDropFolder(FileURL folder, int64_t generation)
{
    const QPointer<FilePanelViewModel> alive(this);
    // A thread of its own: a folder on a hung mount must not hold one of the shared pool's.
    const QString resolved = co_await runOnOwnThread(
        [folder] { return PanelListing::resolvingSymlinks(folder).canonicalPath(); });
    if (!alive || generation != m_dropGeneration)
        co_return;
    const QString written = folder.canonicalPath();
    m_resolvingDropFolders.remove(written);
    m_resolvedDropFolders.insert(written, resolved);
    // Only a folder reached through a link can change what was proposed with its written path.
    if (resolved != written) {
        m_lastDropKey.reset();
        m_lastDropProposal.reset();
    }
    Q_EMIT dropFoldersResolved();
}

} // namespace Bifold
