#pragma once

#include "Settings/AppIconChoice.h"
#include "Settings/ExecutableIconLayer.h"

#include <QFuture>

namespace Bifold {

// Applies a choice to the running application's icon at once and, on the icon worker, to the
// custom icon of the program's executable on disk (through layer). Main thread only. The result
// ends when the on-disk change has ended; changes run one at a time, in the order applied.
//
// standard puts back AppIconArtwork::standard() (never a null icon) and removes the custom icon;
// its failure is silent. quillmark sets the artwork as the application icon, copies it to
// $XDG_DATA_HOME/bifold/Quillmark.png and makes that the custom icon; a failure there reports
// "Could not set the Quillmark app icon." and the running icon stays changed. Without the artwork
// it reports "The Quillmark icon is missing from the settings bundle." and changes nothing.
QFuture<void> applyAppIcon(AppIconChoice choice, const ExecutableIconLayer &layer);

} // namespace Bifold
