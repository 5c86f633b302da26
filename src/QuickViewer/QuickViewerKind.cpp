#include "QuickViewerKind.h"

#include "QuickViewer/QuickViewerFileType.h"

#include <QByteArray>
#include <QImageReader>
#include <QMimeType>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

bool hasExtension(const FileURL &url, std::initializer_list<QLatin1StringView> extensions)
{
    const QString extension = QuickViewerFileType::lowerCasedExtension(url);
    return !extension.isEmpty() && std::ranges::any_of(extensions, [&](QLatin1StringView known) {
        return extension == known;
    });
}

bool conforms(const FileURL &url, const QString &typeName)
{
    return QuickViewerFileType::type(url).inherits(typeName);
}

// Whether the type or one of its ancestors belongs to a top-level media type ("video/").
bool conformsToFamily(const FileURL &url, QLatin1StringView family)
{
    const QMimeType type = QuickViewerFileType::type(url);
    if (type.name().startsWith(family))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::ranges::any_of(
        ancestors, [&](const QString &ancestor) { return ancestor.startsWith(family); });
}

// The image types that the image decoder reads, with the plugins installed when first asked.
const QSet<QString> &decodableImageTypes()
{
    static const QSet<QString> types = [] {
        QSet<QString> names;
        const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
        for (const QByteArray &name : supported)
            names.insert(QString::fromLatin1(name));
        return names;
    }();
    return types;
}

// An image type that the decoder reads, under its own name or an alias. Inherited types do not
// count: the camera raw formats descend from TIFF, but the TIFF decoder cannot show them.
bool isDecodableImage(const FileURL &url)
{
    const QMimeType type = QuickViewerFileType::type(url);
    if (!type.name().startsWith("image/"_L1))
        return false;
    const QSet<QString> &decodable = decodableImageTypes();
    if (decodable.contains(type.name()))
        return true;
    const QStringList aliases = type.aliases();
    return std::ranges::any_of(aliases,
                               [&](const QString &alias) { return decodable.contains(alias); });
}

} // namespace

bool quickViewerAccepts(QuickViewerKind kind, const FileURL &url)
{
    switch (kind) {
    case QuickViewerKind::video:
        return conformsToFamily(url, "video/"_L1);
    case QuickViewerKind::audio:
        return conforms(url, u"audio/mpeg"_s);
    case QuickViewerKind::photo:
        return isDecodableImage(url);
    case QuickViewerKind::pdf:
        return hasExtension(url, {"pdf"_L1}) || conforms(url, u"application/pdf"_s);
    case QuickViewerKind::html:
        return hasExtension(url, {"html"_L1, "htm"_L1}) || conforms(url, u"text/html"_s);
    case QuickViewerKind::markdown:
        // The type itself, not what inherits from it.
        return hasExtension(url, {"md"_L1, "markdown"_L1, "mdown"_L1}) ||
               QuickViewerFileType::type(url).name() == "text/markdown"_L1;
    case QuickViewerKind::csv:
        return hasExtension(url, {"csv"_L1}) || conforms(url, u"text/csv"_s);
    case QuickViewerKind::xml:
        return hasExtension(url, {"xml"_L1, "xsl"_L1, "xslt"_L1}) ||
               conforms(url, u"application/xml"_s);
    case QuickViewerKind::text:
        return conforms(url, u"text/plain"_s) || hasExtension(url, {"plist"_L1});
    }
    Q_UNREACHABLE();
    return false;
}

} // namespace Bifold
