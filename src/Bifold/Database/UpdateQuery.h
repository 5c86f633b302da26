#pragma once

#include "Bifold/Database/SqlExpression.h"
#include "Bifold/Database/SqlStatement.h"
#include "Bifold/Database/SqlTable.h"

#include <QList>

#include <optional>
#include <utility>

namespace Bifold {

// UPDATE table SET column = ?, ... [WHERE condition].
class UpdateQuery
{
public:
    explicit UpdateQuery(SqlTable table);

    // Adds an assignment; assignments are written in the order they were added.
    [[nodiscard]] UpdateQuery set(SqlColumn column, SqlValue value) const;
    // Adds a condition; several are joined with AND.
    [[nodiscard]] UpdateQuery filter(const SqlExpression &condition) const;

    [[nodiscard]] SqlStatement statement() const;

    // Runs the update; returns the number of changed rows.
    int execute(SQLite::Database &connection) const;

private:
    SqlTable m_table;
    QList<std::pair<SqlColumn, SqlValue>> m_assignments;
    std::optional<SqlExpression> m_condition;
};

} // namespace Bifold
