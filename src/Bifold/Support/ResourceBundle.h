#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Bifold {

// A module's resource bundle: the Qt resources compiled into the module under the prefix
// ":/<baseName>.bundle", where the base name is the package name, an underscore and the module
// name ("HelpPackage_Help").
//
// Each module with resources keeps one process-wide bundle value in an accessor of its own. A
// .qrc compiled into a static library is dropped by the linker unless something refers to it, so
// the accessor first registers the module's resources with Q_INIT_RESOURCE, from a function at
// global namespace (the macro declares an extern function):
//
//     static void registerHelpResources() { Q_INIT_RESOURCE(Help); }
//
//     const Bifold::ResourceBundle &Bifold::helpBundle()
//     {
//         static const ResourceBundle bundle = [] {
//             registerHelpResources();
//             return ResourceBundle::locate(u"HelpPackage_Help");
//         }();
//         return bundle;
//     }
class ResourceBundle
{
public:
    // The bundle with the given base name. Ends the process with "unable to find bundle named "
    // and the base name when no such bundle is registered.
    [[nodiscard]] static ResourceBundle locate(QStringView baseName);

    // The bundle's folder, ":/<baseName>.bundle".
    [[nodiscard]] const QString &path() const noexcept { return m_path; }

    // The path of the resource name.extension inside the bundle; nothing when it is absent.
    [[nodiscard]] std::optional<QString> resourcePath(QStringView name,
                                                      QStringView extension) const;

private:
    explicit ResourceBundle(QString path)
        : m_path(std::move(path))
    {}

    QString m_path;
};

} // namespace Bifold
