/*
 * Paints a named bundle image into a square at screen resolution, recolours it and keeps the
 * result. A request looks first in the cache of tinted pixmaps, then in the cache of loaded icons,
 * and only then in the bundle. Both caches are emptied when the application object is destroyed.
 */
#include "FileKindIcon.h"

#include "Bifold/Views/BifoldBundle.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>

#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

using Key = std::tuple<QString, int, qreal, QRgb>;

struct KeyHash
{
    size_t operator()(const Key &key) const
    {
        return qHashMulti(0, std::get<0>(key), std::get<1>(key), std::get<2>(key),
                          std::get<3>(key));
    }
};

// Pixmaps go with the application, not after it.
QHash<QString, QIcon> &images()
{
    static QHash<QString, QIcon> loaded;
    return loaded;
}

std::unordered_map<Key, QPixmap, KeyHash> &tinted()
{
    static std::unordered_map<Key, QPixmap, KeyHash> cache;
    static const bool clearsOnExit = [] {
        // Registered once, on the first call. The routine runs later, so its own call of tinted()
        // finds the statics already built.
        qAddPostRoutine([] {
            tinted().clear();
            images().clear();
        });
        return true;
    }();
    Q_UNUSED(clearsOnExit);
    return cache;
}

// Both drawn sizes of the image, so the sharper one serves each screen.
QIcon image(const QString &name)
{
    QHash<QString, QIcon> &loaded = images();
    if (const auto found = loaded.constFind(name); found != loaded.cend())
        return *found;
    QIcon icon;
    for (const QString &variant : {name, name + u"@2x"_s}) {
        if (const std::optional<QString> path = bifoldBundle().resourcePath(variant, u"png"))
            icon.addFile(*path);
    }
    // An icon with neither variant is stored too, so a missing image is looked up once.
    loaded.insert(name, icon);
    return icon;
}

} // namespace

QPixmap FileKindIcon::pixmap(const QString &name, int side, qreal devicePixelRatio,
                             const QColor &color)
{
    std::unordered_map<Key, QPixmap, KeyHash> &cache = tinted();
    const Key key{name, side, devicePixelRatio, color.rgba()};
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;

    const QIcon icon = image(name);
    QPixmap result;
    if (!icon.isNull() && side > 0) {
        // Side 13 at ratio 1.5 is 19.5, rounded to 20 device pixels.
        const int pixels = int(std::lround(side * devicePixelRatio));
        QPixmap tinted(pixels, pixels);
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fitted into the square, keeping the image's proportions.
        icon.paint(&painter, QRect(0, 0, pixels, pixels), Qt::AlignCenter);
        // SourceIn keeps the alpha already painted and replaces the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        // Set only after painting, so that the painter above works in device pixels.
        tinted.setDevicePixelRatio(devicePixelRatio);
        result = tinted;
    }
    cache.emplace(key, result);
    return result;
}

} // namespace Bifold
