/*
 * Presents stored items in an order kept apart from them, without copying either. A position goes
 * first through the vector of indexes and then into the store, so sorting the report never moves
 * an item. The list points at the two vectors themselves and so follows their growth, while an
 * iterator points into the index vector's buffer. Iterators must therefore be taken afresh after
 * the order changes, and a reference to an item must not be kept across an addition to the store.
 */
#pragma once

#include "DiskSpace/DiskSpaceItem.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Bifold {

// The measured items of a disk-usage report in report order, read in place: a view over the
// report's append-only store of items and its order of indexes into that store. It reads the
// report's current state, so it is valid as long as the report lives, and it is cheap to copy.
class DiskSpaceItemList
{
public:
    // Walks the indexes but yields the items they name. Moving it changes only m_position; the
    // store is consulted when the iterator is read. A default-constructed iterator holds two null
    // pointers and must not be dereferenced.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = DiskSpaceItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const DiskSpaceItem *;
        using reference = const DiskSpaceItem &;

        const_iterator() = default;
        const_iterator(const std::vector<DiskSpaceItem> *store, const uint32_t *position)
            : m_store(store)
            , m_position(position)
        {}

        reference operator*() const { return (*m_store)[*m_position]; }
        pointer operator->() const { return &(*m_store)[*m_position]; }
        // The offset counts places in report order, not in the store, so neighbouring offsets may
        // read items far apart.
        reference operator[](difference_type offset) const
        {
            return (*m_store)[m_position[offset]];
        }
        const_iterator &operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_position;
            return old;
        }
        const_iterator &operator--()
        {
            --m_position;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --m_position;
            return old;
        }
        const_iterator &operator+=(difference_type offset)
        {
            m_position += offset;
            return *this;
        }
        const_iterator &operator-=(difference_type offset)
        {
            m_position -= offset;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type offset)
        {
            return it += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator it)
        {
            return it += offset;
        }
        friend const_iterator operator-(const_iterator it, difference_type offset)
        {
            return it -= offset;
        }
        // Distance and comparisons look at the position alone, so both iterators must come from
        // the same list.
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position - b.m_position;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position == b.m_position;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return a.m_position <=> b.m_position;
        }

    private:
        const std::vector<DiskSpaceItem> *m_store = nullptr;
        const uint32_t *m_position = nullptr;
    };

    DiskSpaceItemList(const std::vector<DiskSpaceItem> *store, const std::vector<uint32_t> *order)
        : m_store(store)
        , m_order(order)
    {}

    [[nodiscard]] qsizetype size() const noexcept { return qsizetype(m_order->size()); }
    [[nodiscard]] bool isEmpty() const noexcept { return m_order->empty(); }
    // With the order {2, 0, 1}, at(0) returns the third stored item and at(1) the first. The range
    // is checked by an assertion only, so callers must keep the index within 0 to size() - 1;
    // front() and first() likewise need a list that is not empty.
    [[nodiscard]] const DiskSpaceItem &at(qsizetype index) const
    {
        Q_ASSERT_X(index >= 0 && index < size(), "DiskSpaceItemList::at", "index out of range");
        return (*m_store)[(*m_order)[std::size_t(index)]];
    }
    [[nodiscard]] const DiskSpaceItem &operator[](qsizetype index) const { return at(index); }
    [[nodiscard]] const DiskSpaceItem &front() const { return at(0); }
    [[nodiscard]] const DiskSpaceItem &first() const { return at(0); }

    // For an empty order begin() equals end(), so a loop over the list runs zero times.
    [[nodiscard]] const_iterator begin() const { return const_iterator(m_store, m_order->data()); }
    [[nodiscard]] const_iterator end() const
    {
        return const_iterator(m_store, m_order->data() + m_order->size());
    }
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    [[nodiscard]] const_iterator cend() const { return end(); }

private:
    const std::vector<DiskSpaceItem> *m_store;
    const std::vector<uint32_t> *m_order;
};

} // namespace Bifold
