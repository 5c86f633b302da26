/*
 * Builds a DELETE as SQL text with its bound arguments and runs it. Filtering returns a narrowed
 * copy and leaves the original as it was; the database is first touched in execute().
 */
#include "DeleteQuery.h"

using namespace Qt::StringLiterals;

namespace Bifold {

DeleteQuery::DeleteQuery(SqlTable table)
    : m_table(table)
{}

DeleteQuery DeleteQuery::filter(const SqlExpression &condition) const
{
    DeleteQuery query = *this;
    query.m_condition = m_condition ? (*m_condition && condition) : condition;
    return query;
}

SqlStatement DeleteQuery::statement() const
{
    SqlStatement statement;
    statement.sql = u"DELETE FROM "_s + m_table.quotedName();
    // Without a condition no WHERE is written, and the statement deletes every row of the table.
    if (m_condition) {
        statement.sql += u" WHERE "_s + m_condition->sql();
        statement.arguments = m_condition->arguments();
    }
    return statement;
}

int DeleteQuery::execute(SQLite::Database &connection) const
{
    return statement().execute(connection);
}

} // namespace Bifold
