#include "SearchCells.h"

#include "Bifold/Support/ByteCountFormatter.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace Bifold {

QString sizeCell(const std::optional<int64_t> &size)
{
    return size ? formatByteCount(*size) : QString();
}

QString dateCell(const std::optional<Timestamp> &modified)
{
    if (!modified)
        return {};
    const QDateTime local = toQDateTime(*modified).toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), u"d MMM yyyy"_s) + u", "_s +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace Bifold
