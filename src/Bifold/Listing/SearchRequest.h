#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QString>

namespace Bifold {

// The argument of a search.
struct SearchRequest
{
    FileURL directory;
    QString pattern;
    // Text a file must contain; empty for no content test.
    QString containingText;
    bool includesSubdirectories = true;
    bool showsHidden = false;
};

} // namespace Bifold
