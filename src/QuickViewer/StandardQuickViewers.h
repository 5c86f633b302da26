#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/QuickViewerKind.h"

#include <array>

namespace Bifold {

// The rows of the standard catalog, in catalog order: one for each viewer the program has.
// QuickViewerCatalog::standard() holds exactly these viewers in this order (a debug build checks
// that); a new viewer is added to both in its place.
inline constexpr std::array standardQuickViewerKinds{
    QuickViewerKind::video, QuickViewerKind::audio, QuickViewerKind::photo,
    QuickViewerKind::pdf,   QuickViewerKind::html,  QuickViewerKind::markdown,
    QuickViewerKind::csv,   QuickViewerKind::xml,   QuickViewerKind::text,
};

// Whether the standard catalog shows the file: the answer of QuickViewerCatalog::standard()
// for code that links no widgets (the window model asks it before offering "Preview"). Never
// opens the file.
[[nodiscard]] bool standardCanView(const FileURL &url);

} // namespace Bifold
