#pragma once

#include "DiskSpace/DiskSpaceItem.h"

#include <QString>

namespace Bifold {

// One value of a disk-usage scan's stream, in the order the scan sends them: childCount once
// after the folder was listed, then per child current (repeated as a heartbeat while a large
// folder is measured) and item. failed is sent instead of everything else when the folder
// cannot be listed.
struct DiskSpaceEvent
{
    enum class Case { childCount, current, item, failed };

    [[nodiscard]] static DiskSpaceEvent makeChildCount(int count)
    {
        return DiskSpaceEvent{Case::childCount, count, {}, {}};
    }
    [[nodiscard]] static DiskSpaceEvent makeCurrent(QString name)
    {
        return DiskSpaceEvent{Case::current, 0, std::move(name), {}};
    }
    [[nodiscard]] static DiskSpaceEvent makeItem(DiskSpaceItem item, int unread)
    {
        return DiskSpaceEvent{Case::item, unread, {}, std::move(item)};
    }
    [[nodiscard]] static DiskSpaceEvent makeFailed(QString description)
    {
        return DiskSpaceEvent{Case::failed, 0, std::move(description), {}};
    }

    Case kind = Case::childCount;
    // childCount: the number of children that will be measured; item: the number of
    // unreadable entries met below the item.
    int count = 0;
    // current: the name of the child being measured; failed: the system's description of the
    // listing error.
    QString text;
    // item: the measured child.
    DiskSpaceItem item;

    friend bool operator==(const DiskSpaceEvent &, const DiskSpaceEvent &) = default;
};

} // namespace Bifold
