#pragma once

#include "Bifold/Listing/SearchHit.h"

#include <QList>

namespace Bifold {

// One element of a search's result stream: a batch of hits found since the previous event, or
// one place of the walk that could not be read.
struct SearchEvent
{
    enum class Case { hits, skippedFolder };

    [[nodiscard]] static SearchEvent makeHits(QList<SearchHit> hits)
    {
        return SearchEvent{Case::hits, std::move(hits)};
    }
    [[nodiscard]] static SearchEvent makeSkippedFolder()
    {
        return SearchEvent{Case::skippedFolder, {}};
    }

    Case kind = Case::hits;
    // The batch; empty for skippedFolder.
    QList<SearchHit> hits;

    friend bool operator==(const SearchEvent &, const SearchEvent &) = default;
};

} // namespace Bifold
