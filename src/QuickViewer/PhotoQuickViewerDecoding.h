#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>

#include <stop_token>

namespace Bifold::PhotoQuickViewerDecoding {

// Decodes the first frame of an image file on the shared worker pool, turned upright as its
// EXIF orientation says; the awaiting coroutine resumes on its own thread. A picture larger than
// bound (in pixels, as it is shown) is decoded at the largest size within it, natively where
// the format can (JPEG, SVG); an empty bound decodes at full size. Only a regular file is
// read, and it is read as the decoder goes, never whole into memory.
//
// Throws DiskActionError with the message to show: "This file is not an image." for data the
// decoder cannot read and for a FIFO, socket or device, "This image is too large to preview."
// for a picture refused by the decoder's allocation limit, the system's description when the
// file cannot be opened ("Is a directory" for a folder). Throws OperationCancelled when stop was
// requested before the file was opened.
[[nodiscard]] QCoro::Task<QImage> image(FileURL url, QSize bound, std::stop_token stop);

// The same work, blocking on the calling thread.
[[nodiscard]] QImage decode(const FileURL &url, QSize bound, const std::stop_token &stop);

} // namespace Bifold::PhotoQuickViewerDecoding
