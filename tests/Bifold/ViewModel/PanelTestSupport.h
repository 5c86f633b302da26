/*
 * Shared helpers for the panel tests: builders that turn short literals into locations, listings,
 * volumes, search hits and disk-usage reports, and readers that turn rows and URLs into string
 * lists that compare easily. A test passes a snapshot to PanelFixture::show, which scripts the
 * disk, reloads the panel and waits, so the panel can be questioned as soon as it returns.
 */
#pragma once

#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/ScriptedDiskClient.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {

using Anchor = FilePanelViewModel::CursorAnchor;

[[nodiscard]] inline FileURL fileURL(const char *path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

[[nodiscard]] inline PanelLocation folder(const char *path)
{
    return PanelLocation::directory(fileURL(path));
}

// "name" is a file of `size` bytes; "name/" a folder.
[[nodiscard]] inline DirectoryItem entry(const char *name, std::optional<int64_t> size = 0)
{
    QString text = QString::fromUtf8(name);
    const bool isDirectory = text.endsWith(u'/');
    // The slash only marks the kind and is not part of the name: "dir/" becomes a folder named
    // "dir".
    if (isDirectory)
        text.chop(1);
    // A folder has no size, even if the caller passed one.
    return DirectoryItem{.name = text,
                         .isDirectory = isDirectory,
                         .isSymlink = false,
                         .size = isDirectory ? std::nullopt : size,
                         .modified = std::nullopt};
}

[[nodiscard]] inline QList<DirectoryItem> entries(std::initializer_list<const char *> names)
{
    QList<DirectoryItem> result;
    for (const char *name : names)
        result.append(entry(name));
    return result;
}

[[nodiscard]] inline VolumeItem volume(const char *path, const char *name)
{
    const QString text = QString::fromUtf8(path);
    // The ID is the canonical path and the URL always ends in a slash: "/media/Stick" gets the URL
    // "/media/Stick/", while "/" is left as it is.
    return VolumeItem{.id = fileURL(path).canonicalPath(),
                      .url = FileURL::fromPath(text.endsWith(u'/') ? text : text + u'/'),
                      .name = QString::fromUtf8(name),
                      .capacity = 1'000'000,
                      .canEject = false};
}

[[nodiscard]] inline QList<VolumeItem> standardVolumes()
{
    return {volume("/", "Root"), volume("/media/Stick", "Stick")};
}

[[nodiscard]] inline ListingSnapshot snapshot(QList<DirectoryItem> items,
                                              std::optional<QString> volumePath = std::nullopt)
{
    // Each snapshot carries the standard volumes, so showing the volume list works with no entries
    // at all.
    return ListingSnapshot{.entries = std::move(items),
                           .volumes = standardVolumes(),
                           .currentVolumePath = std::move(volumePath),
                           .errorMessage = std::nullopt};
}

[[nodiscard]] inline SearchHit searchHit(const char *path, bool isDirectory = false,
                                         int64_t size = 0)
{
    const FileURL url = fileURL(path);
    // Name and parent are derived from the path, so "/f/x/.hidden" is named ".hidden" wherever the
    // search began. A given size is ignored for a folder.
    return SearchHit{.url = url,
                     .name = url.lastPathComponent(),
                     .parentPath = url.deletingLastPathComponent().canonicalPath(),
                     .isDirectory = isDirectory,
                     .isSymlink = false,
                     .size = isDirectory ? std::nullopt : std::optional<int64_t>(size),
                     .modified = std::nullopt};
}

[[nodiscard]] inline QStringList rowIDs(const FilePanelViewModel &panel)
{
    QStringList ids;
    for (const PanelRow &row : panel.rows())
        ids.append(row.id);
    return ids;
}

[[nodiscard]] inline QStringList sorted(const QSet<QString> &ids)
{
    // Iteration over a QSet has no fixed order, so the IDs are sorted to make comparisons
    // repeatable.
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

// Keeps the order of the URLs, which callers rely on when they check listing or drag order.
[[nodiscard]] inline QStringList paths(const QList<FileURL> &urls)
{
    QStringList result;
    for (const FileURL &url : urls)
        result.append(url.path());
    return result;
}

[[nodiscard]] inline std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

[[nodiscard]] inline PanelRow rowWithID(const FilePanelViewModel &panel, const char *id)
{
    for (const PanelRow &row : panel.rows()) {
        if (row.id == QString::fromUtf8(id))
            return row;
    }
    // A non-fatal failure: the test is marked as failed but runs on with an empty row, so later
    // checks may fail as a consequence.
    ADD_FAILURE() << "no row " << id;
    return {};
}

// A disk-usage report of `directory` whose scan finds the given items, already measured.
[[nodiscard]] inline std::shared_ptr<DiskSpaceModel> measuredReport(const char *directory,
                                                                    QList<DiskSpaceItem> items)
{
    // Captures the items by value, as the scan is stored in the model and must not depend on this
    // function's parameter. All events are sent and the stream is finished before it is handed
    // over, so the reader finds everything waiting.
    auto scan = [items](const FileURL &, std::shared_ptr<DiskSpaceCancellation>) {
        auto made = AsyncStream<DiskSpaceEvent>::make();
        const auto &continuation = made.second;
        // Announces the number of items before the first of them.
        continuation.send(DiskSpaceEvent::makeChildCount(int(items.size())));
        for (const DiskSpaceItem &item : items)
            continuation.send(DiskSpaceEvent::makeItem(item, 0));
        continuation.finish();
        return std::move(made.first);
    };
    auto report = std::make_shared<DiskSpaceModel>(fileURL(directory), scan);
    // Waits for the scan to end; without it a caller could get a report that is still being
    // measured.
    await(report->task());
    return report;
}

[[nodiscard]] inline DiskSpaceItem reportItem(const char *path, bool isDirectory, int64_t byteCount)
{
    return DiskSpaceItem{.id = QString::fromUtf8(path),
                         .name = fileURL(path).lastPathComponent(),
                         .isDirectory = isDirectory,
                         .isSymlink = false,
                         .byteCount = byteCount,
                         .unreadCount = 0};
}

// A panel over a scripted disk that has been shown `location` (loaded at once).
struct PanelFixture
{
    // Declared before the panel, which is built from its client; members are destroyed in reverse,
    // so the panel goes first.
    ScriptedDiskClient disk;
    std::unique_ptr<FilePanelViewModel> panel = std::make_unique<FilePanelViewModel>(disk.client());

    // Can be called again to take the same panel to another location. The listing has to be
    // scripted before the reload that asks for it, and waiting for the reload makes the rows ready
    // on return.
    void show(const PanelLocation &location, const ListingSnapshot &listing,
              const Anchor &anchor = Anchor::top())
    {
        disk.setListing(location, listing);
        await(panel->reload(anchor, location));
    }
};

} // namespace Bifold::Testing
