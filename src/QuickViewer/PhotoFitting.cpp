/*
 * Computes the size and place at which a picture is drawn, and the reduced size at which it is
 * decoded.
 */
#include "PhotoFitting.h"

#include <algorithm>

namespace Bifold {

namespace {

constexpr qreal padding = 8;

} // namespace

QRectF fittedImageRect(QSizeF imageSize, QRectF area)
{
    // For a 100 x 100 image in a 216 x 116 area at the origin, inner is 200 x 100 and the result
    // is 100 x 100 at (58, 8).
    const QRectF inner = area.adjusted(padding, padding, -padding, -padding);
    if (imageSize.isEmpty() || inner.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(inner.size(), Qt::KeepAspectRatio);
    return {inner.x() + (inner.width() - fitted.width()) / 2,
            inner.y() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QSize decodedImageSize(QSize imageSize, QSize bound)
{
    if (bound.isEmpty() || imageSize.isEmpty() ||
        (imageSize.width() <= bound.width() && imageSize.height() <= bound.height()))
        return imageSize;
    const QSize scaled = imageSize.scaled(bound, Qt::KeepAspectRatio);
    // Integer scaling can reach zero: 10000 x 10 within 100 x 100 gives 100 x 0, raised to 100 x
    // 1.
    return {std::max(scaled.width(), 1), std::max(scaled.height(), 1)};
}

} // namespace Bifold
