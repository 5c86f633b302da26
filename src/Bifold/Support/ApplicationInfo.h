#pragma once

#include <QByteArray>
#include <QString>

namespace Bifold {

// The display name of the application whose desktop entry lies at the given path; the file
// name without ".desktop" when the entry cannot be read. Reads the file: may block briefly.
[[nodiscard]] QString applicationDisplayName(const QByteArray &desktopEntryPath);

} // namespace Bifold
