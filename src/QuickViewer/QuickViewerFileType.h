#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QMimeType>
#include <QString>

namespace Bifold::QuickViewerFileType {

// The content type of a file, judged from its name alone: the file is never opened and never
// looked up, because the catalog answers on the main thread for every cursor move. A URL that
// ends in "/" is a folder. A name the MIME database does not know gives its default type
// (application/octet-stream), which no viewer accepts.
[[nodiscard]] QMimeType type(const FileURL &url);

// The lower-cased text after the last "." of the URL's last component; empty when there is
// none or when the name only starts with a "." (".bashrc").
[[nodiscard]] QString lowerCasedExtension(const FileURL &url);

} // namespace Bifold::QuickViewerFileType
