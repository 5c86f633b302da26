#pragma once

#include <QString>
#include <QUuid>

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace Bifold {

// A stored row that does not decode into its record. A read that meets one fails as a whole.
class RowDecodingError : public std::runtime_error
{
public:
    enum class Reason {
        invalidUuid,   // a UUID column holds something other than UUID text
        missingColumn, // a required column holds NULL, or the row has fewer columns
        dataCorrupted, // the value is of the right type but not one the record knows
    };

    RowDecodingError(Reason reason, const QString &message);

    [[nodiscard]] Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// Reads the current row of a stepped statement column by column, each call taking the next
// result column, and checks each value against the field it fills.
class RowDecoder
{
public:
    explicit RowDecoder(SQLite::Statement &statement);

    // Canonical hyphenated UUID text in either letter case; invalidUuid otherwise.
    [[nodiscard]] QUuid uuid();
    [[nodiscard]] std::optional<QUuid> optionalUuid();

    // UTF-8 text; invalid byte sequences become U+FFFD.
    [[nodiscard]] QString text();
    [[nodiscard]] std::optional<QString> optionalText();

    [[nodiscard]] std::int64_t int64();

    // The name of the column that the last call read, for error messages.
    [[nodiscard]] QString lastColumnName() const;

    // Throws dataCorrupted for the column that the last call read.
    [[noreturn]] void failCorrupted(const QString &detail) const;

private:
    // Advances to the next column; true when it holds NULL.
    [[nodiscard]] bool nextIsNull();
    [[noreturn]] void failMissing() const;

    SQLite::Statement &m_statement;
    int m_index = -1;
};

} // namespace Bifold
