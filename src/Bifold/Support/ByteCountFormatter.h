#pragma once

#include <QString>

#include <cstdint>

namespace Bifold {

// A byte count as the program shows sizes everywhere: decimal units (1 KB = 1,000 bytes), zero
// spelled out as "Zero KB", single bytes counted ("1 byte", "999 bytes"), kilobytes in whole
// numbers, megabytes with one decimal and larger units with two, trailing zeros dropped
// ("1 KB", "1.2 MB", "12.35 GB"). Halves round away from zero, and a value that rounds up to
// 1,000 of a unit is shown in the next unit ("1 MB" for 999,999 bytes). A negative count is
// shown as its magnitude with a minus sign.
[[nodiscard]] QString formatByteCount(int64_t bytes);

} // namespace Bifold
