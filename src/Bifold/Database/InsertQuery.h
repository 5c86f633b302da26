#pragma once

#include "Bifold/Database/SqlStatement.h"
#include "Bifold/Database/SqlTable.h"

#include <QList>

#include <optional>

namespace Bifold {

// INSERT of one row that writes every column of the table in table order, optionally with an
// upsert clause: ON CONFLICT (target) DO UPDATE SET column = excluded.column for each listed
// column, without a condition.
class InsertQuery
{
public:
    // values holds one value per column of the table, in table order.
    InsertQuery(SqlTable table, QList<SqlValue> values);

    [[nodiscard]] InsertQuery upserting(SqlColumn conflictTarget,
                                        QList<SqlColumn> updatedColumns) const;

    [[nodiscard]] SqlStatement statement() const;

    // Runs the insert; throws the statement's SQLite::Exception.
    void execute(SQLite::Database &connection) const;

private:
    struct Upsert
    {
        SqlColumn target;
        QList<SqlColumn> updatedColumns;
    };

    SqlTable m_table;
    QList<SqlValue> m_values;
    std::optional<Upsert> m_upsert;
};

} // namespace Bifold
