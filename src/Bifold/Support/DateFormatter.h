#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace Bifold {

// A point in time as the program shows modification dates: the locale's long date without the
// weekday and with the month abbreviated, then its short time, in the given time zone (local
// time without one). In English: "Dec 19, 2024 at 4:59 AM". An invalid time gives "".
[[nodiscard]] QString formatAbbreviatedDate(const QDateTime &time, const QLocale &locale = {},
                                            const std::optional<QTimeZone> &zone = std::nullopt);

} // namespace Bifold
