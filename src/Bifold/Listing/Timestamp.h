#pragma once

#include <QDateTime>
#include <QHashFunctions>

#include <chrono>
#include <optional>

namespace Bifold {

// An absolute point in time with the file system's nanosecond precision.
using Timestamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

[[nodiscard]] inline QDateTime toQDateTime(Timestamp time)
{
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC);
}

[[nodiscard]] inline size_t qHash(Timestamp time, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<qint64>(time.time_since_epoch().count()), seed);
}

// Hashing of optional fields: an absent value hashes as a marker distinct from present ones.
template <typename T> [[nodiscard]] size_t qHashOptional(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    using Bifold::qHash;
    if (!value)
        return qHash(0x9e3779b97f4a7c15ULL, seed);
    return qHash(*value, qHash(1, seed));
}

} // namespace Bifold
