#include "CSVQuickViewerParsing.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace Bifold::CSVQuickViewerParsing {
namespace {

// The delimiters, the quote, CR and LF are all single UTF-16 units that no surrogate equals,
// so both scans below walk units rather than decoding scalars.
constexpr char16_t quote = u'"';
constexpr char16_t carriageReturn = u'\r';
constexpr char16_t lineFeed = u'\n';
constexpr char16_t byteOrderMark = 0xFEFF;

using Record = QList<QString>;

// The delimiter of the first record: the most frequent of comma, semicolon and tab outside
// quoted stretches, scanned up to the first line end outside quotes.
char16_t delimiter(QStringView text)
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool inQuotes = false;
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == quote) {
            if (!inQuotes)
                inQuotes = true;
            else if (i + 1 < count && text[i + 1] == quote)
                ++i;
            else
                inQuotes = false;
            continue;
        }
        if (inQuotes)
            continue;
        if (unit == carriageReturn || unit == lineFeed)
            break;
        if (unit == u',')
            ++commas;
        else if (unit == u';')
            ++semicolons;
        else if (unit == u'\t')
            ++tabs;
    }
    if (commas > 0)
        return u',';
    if (semicolons > 0 && semicolons >= tabs)
        return u';';
    if (tabs > 0)
        return u'\t';
    return u',';
}

// Splits the text into records of fields in one pass. A field's text is copied as slices of the
// input between the places where quotes are dropped, not unit by unit.
QList<Record> records(QStringView text, char16_t delimiter)
{
    QList<Record> result;
    Record record;
    QString field;
    bool inQuotes = false;
    // The start of the stretch of text that belongs to the field but is not yet copied into it.
    qsizetype sliceStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= sliceStart)
            return;
        if (field.isEmpty())
            field = text.sliced(sliceStart, end - sliceStart).toString();
        else
            field.append(text.sliced(sliceStart, end - sliceStart));
    };
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text[i].unicode();
        if (inQuotes) {
            if (unit != quote)
                continue;
            if (i + 1 < count && text[i + 1] == quote) {
                // A doubled quote stands for one: keep the first, skip the second.
                flush(i + 1);
                ++i;
            } else {
                flush(i);
                inQuotes = false;
            }
            sliceStart = i + 1;
            continue;
        }
        if (unit == quote && field.isEmpty() && sliceStart == i) {
            inQuotes = true;
            sliceStart = i + 1;
        } else if (unit == delimiter) {
            flush(i);
            record.append(std::exchange(field, QString()));
            sliceStart = i + 1;
        } else if (unit == carriageReturn || unit == lineFeed) {
            flush(i);
            record.append(std::exchange(field, QString()));
            const qsizetype fieldCount = record.size();
            result.append(std::exchange(record, Record()));
            // The records of a file mostly have the same number of fields; the cap keeps a
            // short record after a very long one from holding room it never uses.
            record.reserve(std::min<qsizetype>(fieldCount, 1024));
            if (unit == carriageReturn && i + 1 < count && text[i + 1] == lineFeed)
                ++i;
            sliceStart = i + 1;
        }
        // Any other unit, a quote inside a field that already holds text included, stays in
        // the pending slice.
    }
    flush(count);
    if (inQuotes || !field.isEmpty() || !record.isEmpty()) {
        record.append(std::move(field));
        result.append(std::move(record));
    }
    return result;
}

// The field on one line: every run of CR and LF between other text becomes one space, and runs
// at either end vanish.
QString singleLine(const QString &field)
{
    const auto isBreak = [](QChar unit) {
        return unit.unicode() == carriageReturn || unit.unicode() == lineFeed;
    };
    if (std::ranges::none_of(field, isBreak))
        return field;
    QString result;
    result.reserve(field.size());
    bool pendingSpace = false;
    for (const QChar unit : field) {
        if (isBreak(unit)) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(u' ');
            pendingSpace = false;
        }
        result.append(unit);
    }
    return result;
}

// The text's width in units: 2 for each user-perceived character that holds a scalar above
// U+00FF, 1 for every other. Without line breaks, a text of units up to U+00FF has one
// character per unit (none of them combines), so only other texts need the boundary finder.
qsizetype unitCount(const QString &text)
{
    const auto isWide = [](QChar unit) { return unit.unicode() > 0xFF; };
    if (std::ranges::none_of(text, isWide))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype units = 0;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const auto character = QStringView(text).sliced(start, end - start);
        units += std::ranges::any_of(character, isWide) ? 2 : 1;
        start = end;
    }
    return units;
}

// Columns are 10 pixels per unit and 32 more, at least 88 and at most 432 (40 units).
constexpr qsizetype widestUnits = 40;

double columnWidth(qsizetype units)
{
    return static_cast<double>(std::max<qsizetype>(std::min(units, widestUnits) * 10 + 32, 88));
}

CSVQuickViewerContents table(QList<Record> records, bool isTruncated)
{
    CSVQuickViewerContents result;
    result.isTruncated = isTruncated;
    if (records.isEmpty())
        return result;

    qsizetype columnCount = 0;
    for (const Record &record : records)
        columnCount = std::max(columnCount, record.size());

    // A field counts at most 2 units per UTF-16 unit, and widths stop growing at 40 units, so
    // a field that cannot raise its column's count is not measured.
    QList<qsizetype> units(columnCount, 0);
    for (Record &record : records) {
        for (qsizetype i = 0; i < record.size(); ++i) {
            record[i] = singleLine(record[i]);
            if (units[i] < widestUnits && 2 * record[i].size() > units[i])
                units[i] = std::max(units[i], unitCount(record[i]));
        }
    }

    const Record &header = records.first();
    result.columns.reserve(columnCount);
    for (qsizetype i = 0; i < columnCount; ++i) {
        result.columns.append(CSVColumn{
            .id = static_cast<int>(i),
            .title = i < header.size() ? header[i] : QString(),
            .width = columnWidth(units[i]),
        });
    }

    result.rows.reserve(records.size() - 1);
    for (qsizetype i = 1; i < records.size(); ++i)
        result.rows.append(CSVRow{.id = static_cast<int>(i - 1), .cells = std::move(records[i])});
    return result;
}

} // namespace

CSVQuickViewerContents contents(const QString &text, bool isTruncated)
{
    QStringView body(text);
    // The byte-order mark is a character of its own, so its unit alone is the first character.
    if (!body.isEmpty() && body.front().unicode() == byteOrderMark)
        body = body.sliced(1);
    QList<Record> found = records(body, delimiter(body));
    if (isTruncated && found.size() >= 2)
        found.removeLast();
    return table(std::move(found), isTruncated);
}

} // namespace Bifold::CSVQuickViewerParsing
