/*
 * Words the counters of one transfer snapshot for display and computes the share that is done.
 * Each method reads only the snapshot's own fields, so none depends on another having run first.
 * The phase picks the wording, and the optional results stay empty where there is nothing to
 * measure, so a caller can tell an unknown value from zero.
 */
#include "TransferProgress.h"

#include "Bifold/Support/ByteCountFormatter.h"

#include <QCoreApplication>

#include <algorithm>

namespace Bifold {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("Bifold::TransferProgress", source);
}

} // namespace

QString TransferProgress::itemLine() const
{
    const QString items =
        totalItems == 1 ? text("1 item") : text("%1 items").arg(QString::number(totalItems));
    if (phase == Phase::counting)
        return text("Counted %1").arg(items);
    return text("%1 of %2").arg(QString::number(completedItems), items);
}

std::optional<QString> TransferProgress::byteLine() const
{
    if (totalBytes <= 0)
        return std::nullopt;
    if (phase == Phase::counting)
        return formatByteCount(totalBytes);
    return text("%1 of %2").arg(formatByteCount(completedBytes), formatByteCount(totalBytes));
}

std::optional<QString> TransferProgress::rateLine() const
{
    if (!bytesPerSecond || *bytesPerSecond <= 0)
        return std::nullopt;
    QString line = text("%1/s").arg(formatByteCount(*bytesPerSecond));
    if (remainingSeconds && *remainingSeconds > 0)
        line += text(" \u00B7 %1 left").arg(clock(*remainingSeconds));
    return line;
}

std::optional<double> TransferProgress::totalFraction() const
{
    if (phase == Phase::counting)
        return std::nullopt;
    double fraction = 0;
    // Bytes come first because files differ in size: with 50 of 200 bytes done the result is 0.25
    // even if 3 of 4 items are finished. Items serve when the total is 0 bytes, as for a run of
    // empty files.
    if (totalBytes > 0)
        fraction = static_cast<double>(completedBytes) / static_cast<double>(totalBytes);
    else if (totalItems > 0)
        fraction = static_cast<double>(completedItems) / static_cast<double>(totalItems);
    else
        return std::nullopt;
    return std::min(fraction, 1.0);
}

QString TransferProgress::clock(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    const int64_t rest = seconds % 60;
    // 125 gives 2:05, and 3725 gives 1:02:05, where minutes is 62 % 60.
    if (seconds < 3600)
        return QString::asprintf("%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(rest));
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(hours),
                             static_cast<int>(minutes), static_cast<int>(rest));
}

} // namespace Bifold
