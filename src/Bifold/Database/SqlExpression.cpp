/*
 * Builds SQL fragments as text paired with the values for its "?" placeholders; each operation
 * returns a new fragment and leaves its operands unchanged. Text and arguments must grow in step,
 * because the nth "?" takes the nth argument: whatever stands further left in the text has its
 * values earlier in the list. A column enters as its quoted name with no arguments, a value as a
 * lone "?" with one.
 */
#include "SqlExpression.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

QString quotedSqlIdentifier(QStringView name)
{
    QString quoted = name.toString();
    // Inner quotes are doubled before the outer pair is added; the other way round, the enclosing
    // quotes would be doubled too.
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString SqlColumn::quotedName() const
{
    return quotedSqlIdentifier(name);
}

SqlExpression::SqlExpression(QString sql, QList<SqlValue> arguments)
    : m_sql(std::move(sql))
    , m_arguments(std::move(arguments))
{}

SqlExpression::SqlExpression(const SqlColumn &column)
    : m_sql(column.quotedName())
{}

SqlExpression SqlExpression::value(SqlValue value)
{
    return {u"?"_s, {std::move(value)}};
}

SqlExpression SqlExpression::collating(SqlCollation collation) const
{
    QStringView name;
    switch (collation) {
    case SqlCollation::binary:
        name = u"BINARY";
        break;
    case SqlCollation::nocase:
        name = u"NOCASE";
        break;
    case SqlCollation::rtrim:
        name = u"RTRIM";
        break;
    }
    return {m_sql + u" COLLATE "_s + name.toString(), m_arguments};
}

SqlExpression SqlExpression::like(const QString &pattern, std::optional<QChar> escape) const
{
    QString sql = u'(' + m_sql + u" LIKE ?"_s;
    // The receiver's own placeholders stand left of LIKE, so its values come first, then the
    // pattern, then the escape.
    QList<SqlValue> arguments = m_arguments;
    arguments.append(pattern);
    if (escape) {
        sql += u" ESCAPE ?"_s;
        arguments.append(QString(*escape));
    }
    sql += u')';
    return {std::move(sql), std::move(arguments)};
}

// Three values on column id give "id" IN (?, ?, ?). An empty list leaves "id" IN (), which SQLite
// accepts although standard SQL does not.
SqlExpression SqlExpression::membership(QStringView keyword, const QList<SqlValue> &values) const
{
    QString sql = m_sql + u' ' + keyword.toString() + u" ("_s;
    QList<SqlValue> arguments = m_arguments;
    for (qsizetype index = 0; index < values.size(); ++index) {
        if (index > 0)
            sql += u", "_s;
        sql += u'?';
        arguments.append(values[index]);
    }
    sql += u')';
    return {std::move(sql), std::move(arguments)};
}

SqlExpression SqlExpression::in(const QList<SqlValue> &values) const
{
    return membership(u"IN", values);
}

SqlExpression SqlExpression::notIn(const QList<SqlValue> &values) const
{
    return membership(u"NOT IN", values);
}

// The parentheses keep nesting unambiguous: a.equals(1) && b.equals(2) becomes (("a" = ?) AND ("b"
// = ?)) with the arguments 1, 2.
SqlExpression SqlExpression::binary(QStringView keyword, const SqlExpression &other) const
{
    QList<SqlValue> arguments = m_arguments;
    arguments.append(other.m_arguments);
    return {u'(' + m_sql + u' ' + keyword.toString() + u' ' + other.m_sql + u')',
            std::move(arguments)};
}

SqlExpression SqlExpression::equals(const SqlValue &value) const
{
    return binary(u"=", SqlExpression::value(value));
}

SqlOrdering SqlExpression::ascending() const
{
    return {*this, SqlOrdering::Direction::ascending};
}

SqlOrdering SqlExpression::descending() const
{
    return {*this, SqlOrdering::Direction::descending};
}

SqlExpression operator&&(const SqlExpression &left, const SqlExpression &right)
{
    return left.binary(u"AND", right);
}

SqlOrdering::SqlOrdering(SqlExpression expression, Direction direction)
    : m_expression(std::move(expression))
    , m_direction(direction)
{}

} // namespace Bifold
