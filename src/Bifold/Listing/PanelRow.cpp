/*
 * Turns folder entries, search hits and volumes into one common row type, plus a fixed row for the
 * way up. The builders are independent and name every field, so a value the source lacks stands as
 * an explicit nullopt. A volume fills volumeURL, a hit fills fileURL, and a folder entry fills
 * neither.
 */
#include "PanelRow.h"

namespace Bifold {

const PanelRow &PanelRow::parent()
{
    // Built on the first call, thread-safely by the language's rule for local statics, then shared
    // by reference.
    static const PanelRow row{.id = QStringLiteral(".."),
                              .title = QStringLiteral(".."),
                              .kind = Kind::parent,
                              .isSymlink = false,
                              .size = std::nullopt,
                              .modified = std::nullopt,
                              .volumeURL = std::nullopt,
                              .fileURL = std::nullopt,
                              .parentPath = std::nullopt};
    return row;
}

PanelRow PanelRow::fromEntry(const DirectoryItem &entry)
{
    return PanelRow{.id = entry.name,
                    .title = entry.name,
                    .kind = entry.isDirectory ? Kind::directory : Kind::file,
                    .isSymlink = entry.isSymlink,
                    .size = entry.size,
                    .modified = entry.modified,
                    .volumeURL = std::nullopt,
                    .fileURL = std::nullopt,
                    .parentPath = std::nullopt};
}

PanelRow PanelRow::fromHit(const SearchHit &hit)
{
    // The path-based id keeps two hits named notes.txt in different folders apart, where the title
    // alone would not.
    return PanelRow{.id = hit.id(),
                    .title = hit.name,
                    .kind = hit.isDirectory ? Kind::directory : Kind::file,
                    .isSymlink = hit.isSymlink,
                    .size = hit.size,
                    .modified = hit.modified,
                    .volumeURL = std::nullopt,
                    .fileURL = hit.url,
                    .parentPath = hit.parentPath};
}

PanelRow PanelRow::fromVolume(const VolumeItem &volume)
{
    // Size holds the volume's capacity, not the space in use.
    return PanelRow{.id = volume.id,
                    .title = volume.name,
                    .kind = Kind::volume,
                    .isSymlink = false,
                    .size = volume.capacity,
                    .modified = std::nullopt,
                    .volumeURL = volume.url,
                    .fileURL = std::nullopt,
                    .parentPath = std::nullopt};
}

} // namespace Bifold
