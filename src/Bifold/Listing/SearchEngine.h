#pragma once

#include "Bifold/Listing/SearchEvent.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/AsyncStream.h"

#include <QList>

#include <stop_token>

namespace Bifold::PanelListing {

// Starts a search on a worker thread and returns its stream at once. Letting go of the stream
// stops the walk.
[[nodiscard]] AsyncStream<SearchEvent> search(const SearchRequest &request);

// The hits whose items still exist, read anew. Blocks; stops early when cancelled.
[[nodiscard]] QList<SearchHit> refreshSearchHits(const QList<SearchHit> &hits,
                                                 const std::stop_token &stop);

} // namespace Bifold::PanelListing
