#pragma once

#include "DiskSpace/DiskSpaceEntry.h"
#include "DiskSpace/DiskSpaceProgress.h"
#include "DiskSpace/DiskSpaceSummary.h"

#include <QString>
#include <QStringList>

namespace Bifold::DiskSpaceReportTexts {

// What the disk-usage report writes and draws, decided apart from its widgets.

// The progress line under the bar: "Calculating…" until the children are counted, then the
// children done of all, with the child being measured when there is one.
[[nodiscard]] QString progressLabel(const DiskSpaceProgress &progress);

// The lines under the total: the counts, then the unreadable folders when there are any, then
// "Calculating…" while measuring.
[[nodiscard]] QStringList summaryDetails(const DiskSpaceSummary &summary, bool isCalculating);

// The system image of a row: the return arrow for the parent row, else a link, a folder or a
// document.
[[nodiscard]] QString symbol(const DiskSpaceEntry &entry);

[[nodiscard]] QString stopButtonTitle();
[[nodiscard]] QString closeButtonTitle();
[[nodiscard]] QString errorDescription();
[[nodiscard]] QString emptyFolderTitle();
[[nodiscard]] QString nameColumnTitle();
[[nodiscard]] QString sizeColumnTitle();

} // namespace Bifold::DiskSpaceReportTexts
