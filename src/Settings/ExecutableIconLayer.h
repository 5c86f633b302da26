#pragma once

#include <QByteArray>

#include <functional>

namespace Bifold {

// The custom icon that file managers show for a file: GIO's "metadata::custom-icon", kept by
// GVfs. Both operations block (they call GVfs over D-Bus) and throw DiskActionError with GIO's
// message when they fail, as they do where GVfs does not run. Paths are exact bytes.
struct ExecutableIconLayer
{
    // Sets the icon of the file at path to the image at iconUri (a file URI).
    std::function<void(const QByteArray &path, const QByteArray &iconUri)> setCustomIcon;
    // Removes the custom icon of the file at path; nothing to remove is no failure.
    std::function<void(const QByteArray &path)> unsetCustomIcon;

    [[nodiscard]] static ExecutableIconLayer live();
};

} // namespace Bifold
