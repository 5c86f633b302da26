/*
 * Assembles an UPDATE from assignments and conditions. Adding either returns an extended copy, so
 * a partly built query can be kept and extended in several ways. Nothing reaches the database
 * until execution, which generates the statement afresh.
 */
#include "UpdateQuery.h"

using namespace Qt::StringLiterals;

namespace Bifold {

UpdateQuery::UpdateQuery(SqlTable table)
    : m_table(table)
{}

UpdateQuery UpdateQuery::set(SqlColumn column, SqlValue value) const
{
    UpdateQuery query = *this;
    query.m_assignments.append({column, std::move(value)});
    return query;
}

UpdateQuery UpdateQuery::filter(const SqlExpression &condition) const
{
    UpdateQuery query = *this;
    // The first condition is stored as it is; later ones nest to the left, so a third gives ((a
    // AND b) AND c).
    query.m_condition = m_condition ? (*m_condition && condition) : condition;
    return query;
}

SqlStatement UpdateQuery::statement() const
{
    Q_ASSERT_X(!m_assignments.isEmpty(), "UpdateQuery", "an update needs at least one column");
    SqlStatement statement;
    statement.sql = u"UPDATE "_s + m_table.quotedName() + u" SET "_s;
    for (qsizetype index = 0; index < m_assignments.size(); ++index) {
        if (index > 0)
            statement.sql += u", "_s;
        statement.sql += m_assignments[index].first.quotedName() + u" = ?"_s;
        statement.arguments.append(m_assignments[index].second);
    }
    // These arguments must follow the SET values, as WHERE does in the text. Without a condition
    // the update covers every row.
    if (m_condition) {
        statement.sql += u" WHERE "_s + m_condition->sql();
        statement.arguments.append(m_condition->arguments());
    }
    return statement;
}

int UpdateQuery::execute(SQLite::Database &connection) const
{
    return statement().execute(connection);
}

} // namespace Bifold
