/*
 * A location is a variant holding a folder URL, an empty marker for the volume list, or a search
 * listing. The named factories build it, and readers either switch on kind() or test the payload
 * pointers for null. Equality and hashing cover both the case and its payload, so locations can
 * serve as hash keys.
 */
#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/SearchListing.h"

#include <variant>

namespace Bifold {

// What a panel shows: one folder, the list of mounted volumes, or a search listing.
class PanelLocation
{
public:
    // The order must match the alternatives of Value, because kind() casts the variant's index: 0
    // is directory, 1 volumes, 2 search.
    enum class Case { directory, volumes, search };

    [[nodiscard]] static PanelLocation directory(FileURL url)
    {
        return PanelLocation(std::move(url));
    }
    [[nodiscard]] static PanelLocation volumes() { return PanelLocation(Volumes{}); }
    [[nodiscard]] static PanelLocation search(SearchListing listing)
    {
        return PanelLocation(std::move(listing));
    }

    [[nodiscard]] Case kind() const noexcept { return static_cast<Case>(m_value.index()); }
    [[nodiscard]] bool isDirectory() const noexcept { return kind() == Case::directory; }
    [[nodiscard]] bool isVolumes() const noexcept { return kind() == Case::volumes; }
    [[nodiscard]] bool isSearch() const noexcept { return kind() == Case::search; }

    // The payloads; nullptr when the location is of another case.
    [[nodiscard]] const FileURL *directoryURL() const noexcept
    {
        return std::get_if<FileURL>(&m_value);
    }
    [[nodiscard]] const SearchListing *searchListing() const noexcept
    {
        return std::get_if<SearchListing>(&m_value);
    }

    friend bool operator==(const PanelLocation &, const PanelLocation &) = default;

private:
    // Carries no data, so two volumes locations are equal; the defaulted comparison of
    // PanelLocation needs this operator.
    struct Volumes
    {
        friend bool operator==(Volumes, Volumes) = default;
    };
    using Value = std::variant<FileURL, Volumes, SearchListing>;

    explicit PanelLocation(Value value)
        : m_value(std::move(value))
    {}

    Value m_value;
};

[[nodiscard]] inline size_t qHash(const PanelLocation &location, size_t seed = 0)
{
    // The case's hash seeds the payload's hash; a volumes location has no payload and ends with
    // this value alone.
    const size_t hash = ::qHash(static_cast<int>(location.kind()), seed);
    if (const FileURL *url = location.directoryURL())
        return qHash(*url, hash);
    if (const SearchListing *listing = location.searchListing())
        return qHash(*listing, hash);
    return hash;
}

} // namespace Bifold
