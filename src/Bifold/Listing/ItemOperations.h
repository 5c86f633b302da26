#pragma once

#include "Bifold/Listing/BuiltInFolder.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/ListingSnapshot.h"
#include "Bifold/Listing/PanelDragKind.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold::PanelListing {

// Single-item operations. Each blocks, tests the stop token on entry, and throws
// DiskActionError with a sentence for the user, or OperationCancelled.
void trash(const FileURL &item, const std::stop_token &stop);
void rename(const FileURL &item, const QString &newName, const std::stop_token &stop);
void createDirectory(const QString &name, const FileURL &parent, const std::stop_token &stop);
void createFile(const QString &name, const FileURL &parent, const std::stop_token &stop);

// Home, Documents, Downloads and Desktop. Answers at once.
[[nodiscard]] QList<BuiltInFolder> builtInFolders();

// Path rules, called directly by the models and views.
[[nodiscard]] std::optional<QString> pathAfterRename(const QString &storedPath,
                                                     const FileURL &oldURL, const FileURL &newURL);
[[nodiscard]] bool isInsideVolume(const FileURL &url, const QString &volumePath);
[[nodiscard]] QList<FileURL> dropSources(const QList<FileURL> &sources, const FileURL &destination);
// The same with the folders' link resolution supplied: `resolvedPath` gives a folder's canonical
// path with its links resolved (the destination and each source's parent are asked). Does no I/O
// of its own, so a caller that remembers resolutions can run it on the main thread.
[[nodiscard]] QList<FileURL>
dropSources(const QList<FileURL> &sources, const FileURL &destination,
            const std::function<QString(const FileURL &folder)> &resolvedPath);
[[nodiscard]] std::optional<PanelDragKind> dragKind(bool option, bool allowsCopy, bool allowsMove);

// The sample listing of design-time previews.
[[nodiscard]] ListingSnapshot previewSnapshot();

} // namespace Bifold::PanelListing
