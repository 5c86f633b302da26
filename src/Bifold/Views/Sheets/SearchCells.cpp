/*
 * Turns optional search values into cell text; a missing value gives an empty string, while a size
 * of 0 is still formatted.
 */
#include "SearchCells.h"

#include "Bifold/Support/ByteCountFormatter.h"
#include "Bifold/Support/DateFormatter.h"

namespace Bifold {

QString sizeCell(const std::optional<int64_t> &size)
{
    return size ? formatByteCount(*size) : QString();
}

QString dateCell(const std::optional<Timestamp> &modified)
{
    // As the panels show modification dates.
    return modified ? formatAbbreviatedDate(toQDateTime(*modified)) : QString();
}

} // namespace Bifold
