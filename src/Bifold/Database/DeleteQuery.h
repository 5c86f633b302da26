#pragma once

#include "Bifold/Database/SqlExpression.h"
#include "Bifold/Database/SqlStatement.h"
#include "Bifold/Database/SqlTable.h"

#include <optional>

namespace Bifold {

// DELETE FROM table [WHERE condition].
class DeleteQuery
{
public:
    explicit DeleteQuery(SqlTable table);

    // Adds a condition; several are joined with AND.
    [[nodiscard]] DeleteQuery filter(const SqlExpression &condition) const;

    [[nodiscard]] SqlStatement statement() const;

    // Runs the delete; returns the number of deleted rows.
    int execute(SQLite::Database &connection) const;

private:
    SqlTable m_table;
    std::optional<SqlExpression> m_condition;
};

} // namespace Bifold
