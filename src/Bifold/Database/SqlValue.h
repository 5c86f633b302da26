#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>

namespace Bifold {

// SQL NULL as a bound value.
struct SqlNull
{
    friend bool operator==(SqlNull, SqlNull) = default;
};

// A value bound to a statement parameter: NULL, a 64-bit integer or UTF-8 text. Records turn
// their fields into these with the sqlValue() overloads, so every table stores a field alike.
using SqlValue = std::variant<SqlNull, std::int64_t, QString>;

// The database form of a UUID: the canonical hyphenated text in lower-case hexadecimal, always
// 36 characters.
[[nodiscard]] QString uuidText(const QUuid &uuid);

// Reads the canonical hyphenated text form of a UUID in either letter case. Anything else
// (braces, missing hyphens, stray characters, another length) gives nullopt.
[[nodiscard]] std::optional<QUuid> uuidFromText(QStringView text);

[[nodiscard]] inline SqlValue sqlValue(std::int64_t value)
{
    return value;
}

[[nodiscard]] inline SqlValue sqlValue(const QString &text)
{
    return text;
}

[[nodiscard]] inline SqlValue sqlValue(const QUuid &uuid)
{
    return uuidText(uuid);
}

// An absent optional is stored as NULL.
template <typename T> [[nodiscard]] SqlValue sqlValue(const std::optional<T> &value)
{
    return value ? sqlValue(*value) : SqlValue(SqlNull{});
}

} // namespace Bifold
