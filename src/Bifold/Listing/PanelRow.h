#pragma once

#include "Bifold/Listing/DirectoryItem.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/Timestamp.h"
#include "Bifold/Listing/VolumeItem.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One line of a panel's table: the ".." line, a folder entry, a search hit or a volume.
// Ids are unique within one list of rows; a folder entry's row carries no URL of its own.
struct PanelRow
{
    enum class Kind { parent, directory, file, volume };

    QString id;
    QString title;
    Kind kind = Kind::file;
    bool isSymlink = false;
    std::optional<int64_t> size;
    std::optional<Timestamp> modified;
    std::optional<FileURL> volumeURL;
    std::optional<FileURL> fileURL;
    std::optional<QString> parentPath;

    // The ".." line that begins every folder and search listing.
    [[nodiscard]] static const PanelRow &parent();

    [[nodiscard]] static PanelRow fromEntry(const DirectoryItem &entry);
    [[nodiscard]] static PanelRow fromHit(const SearchHit &hit);
    [[nodiscard]] static PanelRow fromVolume(const VolumeItem &volume);

    friend bool operator==(const PanelRow &, const PanelRow &) = default;
};

[[nodiscard]] inline size_t qHash(PanelRow::Kind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

[[nodiscard]] inline size_t qHash(const PanelRow &row, size_t seed = 0)
{
    return qHashMulti(seed, row.id, row.title, row.kind, row.isSymlink,
                      qHashOptional(row.size, seed), qHashOptional(row.modified, seed),
                      qHashOptional(row.volumeURL, seed), qHashOptional(row.fileURL, seed),
                      qHashOptional(row.parentPath, seed));
}

} // namespace Bifold
