#pragma once

#include <QByteArray>

#include <limits>
#include <optional>

namespace Bifold {

// The contents of a small file, read with plain reads to its end, because files under /proc and
// /sys report no size. Reading stops once maximumSize bytes are in. Nothing when the file cannot
// be opened or read.
[[nodiscard]] std::optional<QByteArray>
readSmallFile(const char *path, qsizetype maximumSize = std::numeric_limits<qsizetype>::max());

} // namespace Bifold
