#include "DateFormatter.h"

#include <QCoreApplication>

namespace Bifold {

namespace {

bool isSeparator(QChar character)
{
    return character == u' ' || character == u',' || character == u'.' || character == u'\u00a0';
}

// The locale's long date pattern with its weekday field left out, together with the separators
// that joined it to the rest, and a full month name shortened ("dddd, MMMM d, yyyy" becomes
// "MMM d, yyyy"). Quoted literals are kept as they are.
QString abbreviatedDatePattern(const QString &longPattern)
{
    QString result;
    bool quoted = false;
    bool droppedWeekday = false;
    for (qsizetype index = 0; index < longPattern.size();) {
        const QChar character = longPattern.at(index);
        if (character == u'\'') {
            quoted = !quoted;
            result.append(character);
            ++index;
            continue;
        }
        if (quoted || (character != u'd' && character != u'M')) {
            // Separators right after a dropped weekday belonged to it.
            const bool separator = !quoted && isSeparator(character);
            if (!(droppedWeekday && separator))
                result.append(character);
            droppedWeekday = droppedWeekday && separator;
            ++index;
            continue;
        }
        qsizetype run = 1;
        while (index + run < longPattern.size() && longPattern.at(index + run) == character)
            ++run;
        index += run;
        if (character == u'd' && run >= 3) {
            droppedWeekday = true;
            continue;
        }
        droppedWeekday = false;
        result.append(QString(character == u'M' && run >= 4 ? 3 : run, character));
    }
    // A weekday at the end leaves the separators before it behind.
    while (!result.isEmpty() && isSeparator(result.back()))
        result.chop(1);
    return result;
}

} // namespace

QString formatAbbreviatedDate(const QDateTime &time, const QLocale &locale,
                              const std::optional<QTimeZone> &zone)
{
    if (!time.isValid())
        return {};
    // Local time comes from the C library's cached zone: a table draws many dates per frame.
    const QDateTime local = zone ? time.toTimeZone(*zone) : time.toLocalTime();
    const QString date = locale.toString(
        local.date(), abbreviatedDatePattern(locale.dateFormat(QLocale::LongFormat)));
    const QString clock = locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
    //: A date followed by a time of day, as in "Dec 19, 2024 at 4:59 AM".
    return QCoreApplication::translate("DateFormatter", "%1 at %2").arg(date, clock);
}

} // namespace Bifold
