#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/SearchHit.h"

#include <QList>
#include <QString>

#include <optional>

namespace Bifold {

// A search result shown in a panel as its listing.
struct SearchListing
{
    FileURL directory;
    QString pattern;
    // The cursor the panel had in the folder before it showed the listing.
    std::optional<QString> returnCursorID;
    QList<SearchHit> hits;

    friend bool operator==(const SearchListing &, const SearchListing &) = default;
};

[[nodiscard]] inline size_t qHash(const SearchListing &listing, size_t seed = 0)
{
    size_t hash = qHashMulti(seed, listing.directory, listing.pattern,
                             qHashOptional(listing.returnCursorID, seed));
    for (const SearchHit &hit : listing.hits)
        hash = qHash(hit, hash);
    return hash;
}

} // namespace Bifold
