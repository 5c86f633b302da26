/*
 * Tries the location as a folder, then as a search listing, and takes whatever remains to be the
 * volume list.
 */
#include "PanelListingID.h"

using namespace Qt::StringLiterals;

namespace Bifold {

QString panelListingID(const PanelLocation &location)
{
    if (const FileURL *folder = location.directoryURL())
        return folder->canonicalPath();
    if (const SearchListing *listing = location.searchListing())
        return u"search:"_s + listing->pattern + u':' + listing->directory.canonicalPath();
    return u"volumes"_s;
}

} // namespace Bifold
