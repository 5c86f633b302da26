#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/Views/QuickViewerEntry.h"

#include <QWidget>

#include <vector>

namespace Bifold {

// An ordered list of viewers: the first entry that accepts a file shows it, and the later
// ones are not asked. Its operations run on the main thread only.
struct QuickViewerCatalog
{
    std::vector<QuickViewerEntry> entries;

    // Whether some entry accepts the file; false for an empty catalog.
    [[nodiscard]] bool canView(const FileURL &url) const;
    // A new viewer from the first entry that accepts the file, without a parent (the caller
    // owns it); nullptr when none does. Every call makes a new viewer.
    [[nodiscard]] QWidget *makeView(const FileURL &url) const;

    // The program's viewers in their order. standardCanView() gives the same answers without
    // linking any widget.
    [[nodiscard]] static const QuickViewerCatalog &standard();
};

} // namespace Bifold
