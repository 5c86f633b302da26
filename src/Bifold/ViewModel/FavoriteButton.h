#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QString>

#include <optional>

namespace Bifold {

// One chip of the favorites bar and one item of the star menu. Identified by id: a built-in
// folder's id ("home", "documents", ...) or a stored favorite's UUID in upper-case hyphenated
// text. Equal when every field is equal.
struct FavoriteButton
{
    QString id;
    QString title;
    // The system symbol drawn on the chip; none for a built-in folder the program has no
    // symbol for.
    std::optional<QString> systemImage;
    bool showsTitle = true;
    FileURL url;
    // The panel for which the chips are built shows this folder.
    bool isCurrent = false;
    // One of the window's panels shows this folder.
    bool isOpenInPanel = false;
    // The chip stands for a stored favorite rather than a built-in folder.
    bool canRemove = false;

    friend bool operator==(const FavoriteButton &, const FavoriteButton &) = default;
};

} // namespace Bifold
