#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QString>

namespace Bifold {

// The file the preview sheet shows.
struct FileViewer
{
    FileURL url;

    // The file's path: the sheet is shown once per path.
    [[nodiscard]] const QString &id() const noexcept { return url.path(); }

    friend bool operator==(const FileViewer &, const FileViewer &) = default;
};

} // namespace Bifold
