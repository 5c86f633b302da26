#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QString>

namespace Bifold {

// A fixed folder the program offers (home, Documents, Downloads, Desktop).
struct BuiltInFolder
{
    QString id;
    QString title;
    FileURL url;

    friend bool operator==(const BuiltInFolder &, const BuiltInFolder &) = default;
};

} // namespace Bifold
