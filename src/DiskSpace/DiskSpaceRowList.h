#pragma once

#include "DiskSpace/DiskSpaceEntry.h"
#include "DiskSpace/DiskSpaceItemList.h"

#include <QtGlobal>

#include <cstddef>
#include <iterator>

namespace Bifold {

// The rows of a disk-usage report, made on each read from its items: the parent row ".." first
// when there is a folder to go back to, then one row per item. Like DiskSpaceItemList it reads
// the report's current state and is cheap to copy; rows come by value.
class DiskSpaceRowList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DiskSpaceEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DiskSpaceEntry;

        const_iterator(DiskSpaceItemList items, bool hasParentRow, qsizetype index)
            : m_items(items)
            , m_hasParentRow(hasParentRow)
            , m_index(index)
        {}

        DiskSpaceEntry operator*() const { return entryAt(m_items, m_hasParentRow, m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index == b.m_index;
        }

    private:
        DiskSpaceItemList m_items;
        bool m_hasParentRow;
        qsizetype m_index;
    };

    DiskSpaceRowList(DiskSpaceItemList items, bool hasParentRow)
        : m_items(items)
        , m_hasParentRow(hasParentRow)
    {}

    [[nodiscard]] static DiskSpaceEntry parentEntry()
    {
        return DiskSpaceEntry{parentID(), parentID(), true, true, false, std::nullopt};
    }
    [[nodiscard]] static QString parentID() { return QStringLiteral(".."); }
    [[nodiscard]] static DiskSpaceEntry entryFor(const DiskSpaceItem &item)
    {
        return DiskSpaceEntry{item.id,          item.name,      false,
                              item.isDirectory, item.isSymlink, item.byteCount};
    }

    [[nodiscard]] bool hasParentRow() const noexcept { return m_hasParentRow; }
    [[nodiscard]] qsizetype size() const noexcept
    {
        return m_items.size() + (m_hasParentRow ? 1 : 0);
    }
    [[nodiscard]] bool isEmpty() const noexcept { return size() == 0; }
    // The row at index; index 0 is the parent row when there is one.
    [[nodiscard]] DiskSpaceEntry at(qsizetype index) const
    {
        return entryAt(m_items, m_hasParentRow, index);
    }
    [[nodiscard]] DiskSpaceEntry front() const { return at(0); }
    [[nodiscard]] DiskSpaceEntry first() const { return at(0); }

    [[nodiscard]] const_iterator begin() const
    {
        return const_iterator(m_items, m_hasParentRow, 0);
    }
    [[nodiscard]] const_iterator end() const
    {
        return const_iterator(m_items, m_hasParentRow, size());
    }

private:
    [[nodiscard]] static DiskSpaceEntry entryAt(const DiskSpaceItemList &items, bool hasParentRow,
                                                qsizetype index)
    {
        if (hasParentRow) {
            if (index == 0)
                return parentEntry();
            --index;
        }
        return entryFor(items.at(index));
    }

    DiskSpaceItemList m_items;
    bool m_hasParentRow;
};

} // namespace Bifold
