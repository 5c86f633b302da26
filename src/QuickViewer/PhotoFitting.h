#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace Bifold {

// Where the image viewer draws an image of imageSize in area: as large as fits 8 px in from
// every edge with the image's proportions kept, centred. A small image is enlarged as well as a
// large one reduced. Empty when the image or the padded area is empty.
[[nodiscard]] QRectF fittedImageRect(QSizeF imageSize, QRectF area);

// The size to decode an image of imageSize at so that it is no larger than bound: its own size
// when it fits (or when bound is empty), else the largest size within bound with its
// proportions kept, never below 1 x 1. Pictures are never decoded larger than the largest
// screen can show.
[[nodiscard]] QSize decodedImageSize(QSize imageSize, QSize bound);

} // namespace Bifold
