/*
 * Checks the text built from a time, a locale and a time zone that are all passed in, so the
 * machine's own settings play no part. Some locales are compared with exact strings, others by
 * what the text must and must not contain.
 */
#include "Bifold/Support/DateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

TEST(DateFormatter, AbbreviatedDateWithoutWeekdayThenShortTimeInTheGivenZone)
{
    // The 30 seconds are there to be dropped: the short time reads 4:59, not rounded up to 5:00.
    const QDateTime time(QDate(2024, 12, 19), QTime(4, 59, 30), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(formatAbbreviatedDate(time, QLocale(u"en_US"_s), utc), u"Dec 19, 2024 at 4:59 AM");
    // The weekday leaves with the separator that joined it.
    EXPECT_EQ(formatAbbreviatedDate(time, QLocale(u"en_GB"_s), utc), u"19 Dec 2024 at 04:59");
    // Shown in the zone's local time, here an hour ahead: the next day.
    const QDateTime late(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc());
    // The zone is an offset in seconds: 23:30 UTC plus 3,600 seconds is 00:30 on the first day of
    // the next year.
    EXPECT_EQ(formatAbbreviatedDate(late, QLocale(u"en_US"_s), QTimeZone(3600)),
              u"Jan 1, 2025 at 12:30 AM");
    // An invalid time gives an empty text.
    EXPECT_EQ(formatAbbreviatedDate(QDateTime(), QLocale(u"en_US"_s), utc), u"");
}

TEST(DateFormatter, OtherLocalesLoseTheirWeekdayAndShortenTheMonth)
{
    const QDateTime time(QDate(2024, 9, 2), QTime(13, 5), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    for (const QString &name : {u"de_DE"_s, u"fr_FR"_s, u"es_ES"_s, u"ja_JP"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QLocale locale(name);
        const QString text = formatAbbreviatedDate(time, locale, utc);
        // 2 September 2024 is a Monday, which is day 1 in Qt's count.
        EXPECT_FALSE(text.contains(locale.dayName(1, QLocale::LongFormat))) << text.toStdString();
        EXPECT_TRUE(text.contains(u"2024")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(locale.toString(time.time(), QLocale::ShortFormat)))
            << text.toStdString();
    }
    EXPECT_EQ(formatAbbreviatedDate(time, QLocale(u"de_DE"_s), utc), u"2. Sept. 2024 at 13:05");
    EXPECT_EQ(formatAbbreviatedDate(time, QLocale(u"ja_JP"_s), utc), u"2024年9月2日 at 13:05");
}

} // namespace
} // namespace Bifold
