#pragma once

#include <QString>

#include <cstdint>

namespace Bifold {

// One measured child of the folder a disk-usage report shows.
struct DiskSpaceItem
{
    // The child's path, decoded losslessly (see FileNameEncoding.h); FileURL::fromPath(id)
    // names the same file again.
    QString id;
    QString name;
    // A folder that is not a symbolic link.
    bool isDirectory = false;
    // A symbolic link; never also isDirectory, and never descended.
    bool isSymlink = false;
    // Allocated bytes; for a folder its whole subtree, the folder entry itself included.
    int64_t byteCount = 0;
    // Entries below the item that could not be read. The scan leaves it 0 and sends the count
    // beside the item; the report copies it in.
    int unreadCount = 0;

    friend bool operator==(const DiskSpaceItem &, const DiskSpaceItem &) = default;
};

} // namespace Bifold
