#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/ListingSnapshot.h"
#include "Bifold/Listing/LoadRequest.h"

#include <QString>

#include <optional>
#include <stop_token>

// The file-system service is a set of free functions in the namespace PanelListing, declared
// across the headers of Listing/ and Transfer/. Functions that touch the disk block and say so;
// the disk client runs them on the worker pool.
namespace Bifold::PanelListing {

// Lists a location: the volumes for every location, plus the folder's entries in display order.
// A folder that cannot be listed is a snapshot carrying the system's description. Blocks;
// throws only OperationCancelled.
[[nodiscard]] ListingSnapshot load(const LoadRequest &request, const std::stop_token &stop);

} // namespace Bifold::PanelListing
