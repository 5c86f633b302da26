/*
 * Assembles a SELECT from a table, an optional condition and order terms. Arguments are collected
 * in the order in which their text is written, first those of WHERE and then those of each ORDER
 * BY term, so that they line up with positional placeholders.
 */
#include "SelectQuery.h"

using namespace Qt::StringLiterals;

namespace Bifold {

SelectStatementBuilder::SelectStatementBuilder(SqlTable table)
    : m_table(table)
{}

void SelectStatementBuilder::addCondition(const SqlExpression &condition)
{
    m_condition = m_condition ? (*m_condition && condition) : condition;
}

void SelectStatementBuilder::setOrder(QList<SqlOrdering> order)
{
    m_order = std::move(order);
}

SqlStatement SelectStatementBuilder::statement() const
{
    SqlStatement statement;
    statement.sql = u"SELECT "_s;
    // Columns are named in table order because RowDecoder reads them by position.
    for (std::size_t index = 0; index < m_table.columns.size(); ++index) {
        if (index > 0)
            statement.sql += u", "_s;
        statement.sql += m_table.columns[index].quotedName();
    }
    statement.sql += u" FROM "_s + m_table.quotedName();
    if (m_condition) {
        statement.sql += u" WHERE "_s + m_condition->sql();
        statement.arguments.append(m_condition->arguments());
    }
    for (qsizetype index = 0; index < m_order.size(); ++index) {
        const SqlOrdering &term = m_order[index];
        // Terms a and b give " ORDER BY a ASC, b DESC" by their directions; an empty list writes
        // no clause.
        statement.sql += index == 0 ? u" ORDER BY "_s : u", "_s;
        statement.sql += term.expression().sql();
        statement.sql +=
            term.direction() == SqlOrdering::Direction::ascending ? u" ASC"_s : u" DESC"_s;
        statement.arguments.append(term.expression().arguments());
    }
    return statement;
}

} // namespace Bifold
