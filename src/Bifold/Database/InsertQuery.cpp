/*
 * Builds a one-row INSERT and runs it. The column names and placeholders come from the table and
 * the arguments from the value list, so the two must agree in length and order.
 */
#include "InsertQuery.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

InsertQuery::InsertQuery(SqlTable table, QList<SqlValue> values)
    : m_table(table)
    , m_values(std::move(values))
{
    Q_ASSERT_X(static_cast<std::size_t>(m_values.size()) == m_table.columns.size(), "InsertQuery",
               "an insert takes one value per column of the table");
}

InsertQuery InsertQuery::upserting(SqlColumn conflictTarget, QList<SqlColumn> updatedColumns) const
{
    // The clause is set on a copy; a second call replaces the earlier clause instead of adding to
    // it.
    InsertQuery query = *this;
    query.m_upsert = Upsert{conflictTarget, std::move(updatedColumns)};
    return query;
}

SqlStatement InsertQuery::statement() const
{
    QString columns;
    QString parameters;
    // Both lists grow in step, so a table of three columns gets three names and "?, ?, ?".
    for (std::size_t index = 0; index < m_table.columns.size(); ++index) {
        if (index > 0) {
            columns += u", "_s;
            parameters += u", "_s;
        }
        columns += m_table.columns[index].quotedName();
        parameters += u'?';
    }
    QString sql = u"INSERT INTO "_s + m_table.quotedName() + u" ("_s + columns + u") VALUES ("_s +
                  parameters + u')';
    if (m_upsert) {
        sql += u" ON CONFLICT ("_s + m_upsert->target.quotedName() + u") DO UPDATE SET "_s;
        for (qsizetype index = 0; index < m_upsert->updatedColumns.size(); ++index) {
            const QString name = m_upsert->updatedColumns[index].quotedName();
            if (index > 0)
                sql += u", "_s;
            // "excluded" is SQLite's name for the row the insert tried to add, so its values
            // overwrite the stored ones without binding further arguments.
            sql += name + u" = \"excluded\"."_s + name;
        }
    }
    return {sql, m_values};
}

void InsertQuery::execute(SQLite::Database &connection) const
{
    statement().execute(connection);
}

} // namespace Bifold
