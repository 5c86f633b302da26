/*
 * Walks the columns of one result row from left to right and turns each into a checked value.
 * Every read moves a shared index forward through nextIsNull(), and the error helpers name the
 * column at that index, so reads must follow the column order of the select. Optional reads return
 * nothing for NULL, where the required ones throw.
 */
#include "RowDecoder.h"

#include "Bifold/Database/SqlValue.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Bifold {

RowDecodingError::RowDecodingError(Reason reason, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_reason(reason)
{}

RowDecoder::RowDecoder(SQLite::Statement &statement)
    : m_statement(statement)
{}

bool RowDecoder::nextIsNull()
{
    // The index starts at -1, so the first read lands on column 0. It advances for NULL too, which
    // keeps later reads aligned.
    ++m_index;
    // In a row of three columns a fourth read reaches index 3 and fails here, before SQLite is
    // asked for the column.
    if (m_index >= m_statement.getColumnCount())
        failMissing();
    return m_statement.getColumn(m_index).isNull();
}

QString RowDecoder::lastColumnName() const
{
    // No name exists outside the row, so that fourth read is reported as column "#3".
    if (m_index < 0 || m_index >= m_statement.getColumnCount())
        return u"#%1"_s.arg(m_index);
    return QString::fromUtf8(m_statement.getColumnName(m_index));
}

void RowDecoder::failMissing() const
{
    throw RowDecodingError(RowDecodingError::Reason::missingColumn,
                           u"missing value in column \"%1\""_s.arg(lastColumnName()));
}

void RowDecoder::failCorrupted(const QString &detail) const
{
    throw RowDecodingError(RowDecodingError::Reason::dataCorrupted,
                           u"corrupted value in column \"%1\": %2"_s.arg(lastColumnName(), detail));
}

std::optional<QString> RowDecoder::optionalText()
{
    if (nextIsNull())
        return std::nullopt;
    const SQLite::Column column = m_statement.getColumn(m_index);
    // getText() before getBytes(), as SQLite asks, so the length is that of the UTF-8 form.
    const char *bytes = column.getText();
    return decodeFileName(std::string_view(bytes, static_cast<size_t>(column.getBytes())));
}

QString RowDecoder::text()
{
    std::optional<QString> value = optionalText();
    if (!value)
        failMissing();
    return std::move(*value);
}

std::optional<QUuid> RowDecoder::optionalUuid()
{
    if (nextIsNull())
        return std::nullopt;
    const SQLite::Column column = m_statement.getColumn(m_index);
    std::optional<QUuid> uuid;
    // Only a value stored as text is parsed; an integer or a blob leaves uuid empty and fails
    // below as invalidUuid.
    if (column.getType() == SQLITE_TEXT) {
        const char *bytes = column.getText();
        uuid = uuidFromText(QString::fromUtf8(bytes, column.getBytes()));
    }
    if (!uuid) {
        throw RowDecodingError(RowDecodingError::Reason::invalidUuid,
                               u"invalid UUID in column \"%1\": %2"_s.arg(
                                   lastColumnName(), QString::fromUtf8(column.getText())));
    }
    return uuid;
}

QUuid RowDecoder::uuid()
{
    const std::optional<QUuid> value = optionalUuid();
    if (!value)
        failMissing();
    return *value;
}

std::int64_t RowDecoder::int64()
{
    if (nextIsNull())
        failMissing();
    return m_statement.getColumn(m_index).getInt64();
}

} // namespace Bifold
