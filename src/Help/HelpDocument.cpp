#include "HelpDocument.h"

#include <QChar>

#include <optional>
#include <utility>

namespace Bifold::HelpDocument {

namespace {

constexpr QStringView sectionMarker = u"## ";
constexpr QStringView entryMarker = u"- ";
constexpr QChar emDash = u'\u2014';

// Only horizontal tabs and space separators count as blank here: QString::trimmed() would also
// take line breaks and other control characters, which are part of the text.
bool isTrimmable(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The entry of one line that starts with "- ".
std::optional<HelpEntry> entry(QStringView line)
{
    const QStringView rest = line.sliced(entryMarker.size());
    const qsizetype dash = rest.indexOf(emDash);
    if (dash < 0)
        return std::nullopt;
    const QStringView shortcut = trimmed(rest.first(dash));
    const QStringView summary = trimmed(rest.sliced(dash + 1));
    if (shortcut.isEmpty() || summary.isEmpty())
        return std::nullopt;
    return HelpEntry{shortcut.toString(), summary.toString()};
}

} // namespace

QList<HelpSection> sections(QStringView text)
{
    QList<HelpSection> result;
    QString title;
    QList<HelpEntry> pending;
    const auto closeSection = [&] {
        if (title.isEmpty())
            return;
        result.append(HelpSection{title, std::exchange(pending, {})});
    };

    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        // A file saved with CR LF line breaks reads like one with bare line feeds.
        if (!lastLine && line.endsWith(u'\r'))
            line.chop(1);

        if (line.startsWith(sectionMarker)) {
            closeSection();
            title = trimmed(line.sliced(sectionMarker.size())).toString();
        } else if (line.startsWith(entryMarker)) {
            if (std::optional<HelpEntry> parsed = entry(line))
                pending.append(std::move(*parsed));
        }
        start = end + 1;
    }
    closeSection();
    return result;
}

} // namespace Bifold::HelpDocument
