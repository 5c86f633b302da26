#include "ByteCountFormatter.h"

#include <QCoreApplication>

#include <array>

namespace Bifold {

namespace {

struct Unit
{
    const char *name;
    uint64_t size;
    int decimals;
};

constexpr std::array<Unit, 6> units{{
    {"KB", 1'000ULL, 0},
    {"MB", 1'000'000ULL, 1},
    {"GB", 1'000'000'000ULL, 2},
    {"TB", 1'000'000'000'000ULL, 2},
    {"PB", 1'000'000'000'000'000ULL, 2},
    {"EB", 1'000'000'000'000'000'000ULL, 2},
}};

constexpr uint64_t powerOfTen(int exponent)
{
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

QString text(const char *source)
{
    return QCoreApplication::translate("Bifold::ByteCount", source);
}

QString formatMagnitude(uint64_t bytes)
{
    if (bytes == 0)
        return text("Zero KB");
    if (bytes == 1)
        return text("1 byte");
    if (bytes < units.front().size)
        return text("%1 bytes").arg(bytes);

    size_t index = 0;
    while (index + 1 < units.size() && bytes >= units[index + 1].size)
        ++index;
    // Integer arithmetic keeps the rounding exact: the count is taken in steps of the shown
    // precision (tenths of a megabyte, hundredths of a gigabyte) and rounded half up. The
    // magnitude of an int64_t plus half a step still fits in 64 unsigned bits.
    for (;;) {
        const Unit &unit = units[index];
        const uint64_t scale = powerOfTen(unit.decimals);
        const uint64_t step = unit.size / scale;
        const uint64_t steps = (bytes + step / 2) / step;
        if (steps >= 1000 * scale && index + 1 < units.size()) {
            ++index;
            continue;
        }
        QString number = QString::number(steps / scale);
        uint64_t fraction = steps % scale;
        int digits = unit.decimals;
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        if (digits > 0)
            number += u'.' + QString::number(fraction).rightJustified(digits, u'0');
        return text("%1 %2").arg(number, QLatin1StringView(unit.name));
    }
}

} // namespace

QString formatByteCount(int64_t bytes)
{
    if (bytes < 0) {
        // Negate in unsigned arithmetic so that the smallest int64_t has a magnitude too.
        const uint64_t magnitude = 0 - static_cast<uint64_t>(bytes);
        return u'-' + formatMagnitude(magnitude);
    }
    return formatMagnitude(static_cast<uint64_t>(bytes));
}

} // namespace Bifold
