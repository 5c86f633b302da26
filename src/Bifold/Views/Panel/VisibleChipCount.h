#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace Bifold {

// How many chips of the favorites bar fit into `available` pixels, the rest going into a "More"
// button: the first chips, 2 pixels apart, plus 28 for "More" unless every chip is shown, within
// the available width plus 1 of tolerance. The count stops at the first chip that does not fit,
// even when all chips would fit without room for "More"; it is 0 when not even the first does.
//
// Nothing (the count stays as it was) while the width or a chip's width is not yet known (not
// above 0), and for no chips.
[[nodiscard]] std::optional<int> visibleChipCount(const QList<qreal> &widths, qreal available);

} // namespace Bifold
