#pragma once

#include "Bifold/Listing/Timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// The Size cell of a search hit: empty without a size, else the size as every panel shows it
// (zero spelled out).
[[nodiscard]] QString sizeCell(const std::optional<int64_t> &size);
// The Date cell: empty without a date, else the abbreviated local date with the short time.
[[nodiscard]] QString dateCell(const std::optional<Timestamp> &modified);

} // namespace Bifold
