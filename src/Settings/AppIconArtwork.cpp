/*
 * Builds each icon in a function-local static, so the lookup or load runs once and later calls
 * return the same object.
 */
#include "AppIconArtwork.h"

#include "Bifold/Support/IssueReporter.h"
#include "Settings/SettingsBundle.h"

#include <QGuiApplication>

#include <optional>

namespace Bifold::AppIconArtwork {

const QIcon &standard()
{
    static const QIcon icon = [] {
        const QString name = QStringLiteral("bifold");
        // The fallback is a copy, so a later setWindowIcon call does not alter it.
        return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QGuiApplication::windowIcon();
    }();
    return icon;
}

const QImage &quillmark()
{
    static const QImage image = [] {
        const std::optional<QString> path = settingsBundle().resourcePath(u"Quillmark", u"png");
        QImage loaded;
        if (!path || !loaded.load(*path, "PNG")) {
            reportIssue(QStringLiteral("The Quillmark icon is missing from the settings bundle."));
            // The null image is kept as well, so a failed load is not tried again.
            return QImage();
        }
        return loaded;
    }();
    return image;
}

} // namespace Bifold::AppIconArtwork
