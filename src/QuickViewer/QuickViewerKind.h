#pragma once

#include "Bifold/Listing/FileURL.h"

#include <array>

namespace Bifold {

// The rows of the quick viewer's catalog, one per viewer, in the order in which they are
// asked: the first row that accepts a file shows it. So an SVG image goes to the image row
// before the XML one, and a Markdown, CSV or XML file to its own viewer before the text one.
enum class QuickViewerKind { video, audio, photo, pdf, html, markdown, csv, xml, text };

inline constexpr std::array allQuickViewerKinds{
    QuickViewerKind::video, QuickViewerKind::audio, QuickViewerKind::photo,
    QuickViewerKind::pdf,   QuickViewerKind::html,  QuickViewerKind::markdown,
    QuickViewerKind::csv,   QuickViewerKind::xml,   QuickViewerKind::text,
};

// Whether the row's viewer accepts the file. Looks only at the file's name and the content
// type that name gives (QuickViewerFileType), never at the file itself, so it is safe on the
// main thread. Main thread or any other: it touches no shared state.
//
//   video     a video/ type
//   audio     audio/mpeg (MP3)
//   photo     an image/ type that the image decoder reads (QImageReader::supportedMimeTypes(),
//             by the type's name or an alias), so that a HEIC, AVIF, camera raw, PSD, XCF or
//             JPEG XL file is left to no row rather than refused as not an image
//   pdf       the extension "pdf", or application/pdf
//   html      the extension "html" or "htm", or text/html
//   markdown  the extension "md", "markdown" or "mdown", or exactly the type text/markdown
//   csv       the extension "csv", or text/csv
//   xml       the extension "xml", "xsl" or "xslt", or application/xml
//   text      any type that is text/plain (all text/ types, source code, JSON and XML are), or
//             the extension "plist", which the MIME database does not know
//
// Extensions are compared lower-cased; "a type" includes the types it inherits from.
[[nodiscard]] bool quickViewerAccepts(QuickViewerKind kind, const FileURL &url);

} // namespace Bifold
