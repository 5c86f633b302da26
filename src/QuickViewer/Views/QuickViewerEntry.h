#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QWidget>

#include <concepts>
#include <functional>

namespace Bifold {

// A viewer of one file. Constructing it does no input or output: it starts loading when it is
// first shown, and stops when it is destroyed. canView() decides from the file's name alone and
// never reads the file.
template <typename Viewer>
concept QuickViewer = std::derived_from<Viewer, QWidget> &&
                      std::constructible_from<Viewer, FileURL> && requires(const FileURL &url) {
                          { Viewer::canView(url) } -> std::same_as<bool>;
                      };

// One row of a catalog: whether its viewer accepts a file, and a new viewer for it. Both are
// called on the main thread only.
struct QuickViewerEntry
{
    std::function<bool(const FileURL &url)> canView;
    // A new viewer without a parent; the caller owns it.
    std::function<QWidget *(const FileURL &url)> make;

    // The row of a viewer type, the only way the program makes rows.
    template <QuickViewer Viewer> [[nodiscard]] static QuickViewerEntry of()
    {
        return {&Viewer::canView, [](const FileURL &url) -> QWidget * { return new Viewer(url); }};
    }
};

} // namespace Bifold
