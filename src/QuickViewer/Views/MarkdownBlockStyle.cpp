/*
 * Maps block values to looks: a heading level to a text style and that style to a size factor and
 * weight, a nesting depth to an indent, a picture's size to its drawn size. The functions keep no
 * state, so they can be called in any order.
 */
#include "MarkdownBlockStyle.h"

#include <algorithm>

namespace Bifold::MarkdownBlockStyle {

TextStyle headingStyle(int level)
{
    switch (level) {
    case 1:
        return TextStyle::title;
    case 2:
        return TextStyle::title2;
    case 3:
        return TextStyle::title3;
    default:
        return TextStyle::headline;
    }
}

qreal sizeScale(TextStyle style)
{
    switch (style) {
    case TextStyle::title:
        return 1.7;
    case TextStyle::title2:
        return 1.3;
    case TextStyle::title3:
        return 1.15;
    case TextStyle::headline:
    case TextStyle::body:
        break;
    }
    return 1;
}

bool isBold(TextStyle style)
{
    return style == TextStyle::headline;
}

QColor color(const QPalette &palette, Emphasis emphasis)
{
    QColor result = palette.color(QPalette::Text);
    switch (emphasis) {
    case Emphasis::primary:
        break;
    case Emphasis::secondary:
        // This replaces the palette colour's own alpha instead of multiplying it.
        result.setAlphaF(0.55F);
        break;
    case Emphasis::tertiary:
        result.setAlphaF(0.30F);
        break;
    case Emphasis::quaternary:
        result.setAlphaF(0.10F);
        break;
    }
    return result;
}

QString listMarker(std::optional<int> ordinal)
{
    if (!ordinal)
        return QString(QChar(u'\u2022'));
    return QString::number(*ordinal) + u'.';
}

int listIndent(int depth)
{
    // Depth 3 gives 2 * 16 = 32; depth 0 or less is held at no indent.
    return std::max(depth - 1, 0) * listIndentStep;
}

int quoteIndent(int depth)
{
    return std::max(depth - 1, 0) * quoteIndentStep;
}

QSizeF fittedImageSize(QSizeF imageSize)
{
    // Guards the divisions below; the default size returned is an invalid one, for which isEmpty()
    // is true.
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return {};
    // 1280 by 320 gives min(0.5, 1, 1) = 0.5, so 640 by 160.
    const qreal scale = std::min(
        {imageMaximumWidth / imageSize.width(), imageMaximumHeight / imageSize.height(), qreal(1)});
    return imageSize * scale;
}

bool isFollowableLink(const QUrl &url)
{
    // A relative link has an empty scheme and so is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

} // namespace Bifold::MarkdownBlockStyle
