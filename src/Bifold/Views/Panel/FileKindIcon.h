#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace Bifold {

// One of the main bundle's file-kind images ("FileMarkdown", "FileHTML") as a square pixmap of
// `side` device-independent pixels, tinted to `color` like the symbols beside it, for a screen
// of the given pixel ratio. The images carry their picture in the alpha channel alone. Made once
// per name, side, ratio and colour. An image the bundle lacks gives a null pixmap; a missing
// bundle ends the process (see BifoldBundle.h). Main thread only.
class FileKindIcon
{
public:
    [[nodiscard]] static QPixmap pixmap(const QString &name, int side, qreal devicePixelRatio,
                                        const QColor &color);
};

} // namespace Bifold
