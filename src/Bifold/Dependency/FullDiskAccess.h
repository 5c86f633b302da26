#pragma once

#include <QByteArray>

namespace Bifold {

// The system's privacy database: only a program with Full Disk Access may open it. On Linux
// the file does not exist, so the probe answers true.
inline constexpr char privacyDatabasePath[] = "/Library/Application Support/com.apple.TCC/TCC.db";

// Whether the file at path can be opened for reading, with only a permission refusal (EPERM or
// EACCES) counting as missing access: a missing file, for instance, answers true. Blocks
// briefly; never fails.
[[nodiscard]] bool probeFullDiskAccess(const QByteArray &path = QByteArray(privacyDatabasePath));

} // namespace Bifold
