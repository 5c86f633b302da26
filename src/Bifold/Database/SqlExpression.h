#pragma once

#include "Bifold/Database/SqlValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Bifold {

struct SqlColumn;
class SqlOrdering;

// The collations SQLite defines.
enum class SqlCollation { binary, nocase, rtrim };

// A piece of SQL with the values bound to its parameters, in parameter order. Values are never
// spliced into the text: every one is a "?" parameter. Composite expressions are parenthesised,
// so they combine without regard to operator precedence.
class SqlExpression
{
public:
    // A quoted column name; a column descriptor converts to it.
    SqlExpression(const SqlColumn &column); // NOLINT(google-explicit-constructor)

    [[nodiscard]] static SqlExpression value(SqlValue value);

    // expression COLLATE name
    [[nodiscard]] SqlExpression collating(SqlCollation collation) const;

    // (expression LIKE pattern [ESCAPE escape]); pattern and escape are bound.
    [[nodiscard]] SqlExpression like(const QString &pattern,
                                     std::optional<QChar> escape = std::nullopt) const;

    // expression IN (?, ?, ...), the values bound in order. An empty list is never true.
    [[nodiscard]] SqlExpression in(const QList<SqlValue> &values) const;
    // expression NOT IN (...). An empty list is always true.
    [[nodiscard]] SqlExpression notIn(const QList<SqlValue> &values) const;

    // (expression = value); never true when either side is NULL.
    [[nodiscard]] SqlExpression equals(const SqlValue &value) const;

    [[nodiscard]] SqlOrdering ascending() const;
    [[nodiscard]] SqlOrdering descending() const;

    [[nodiscard]] const QString &sql() const noexcept { return m_sql; }
    [[nodiscard]] const QList<SqlValue> &arguments() const noexcept { return m_arguments; }

    // (left AND right)
    friend SqlExpression operator&&(const SqlExpression &left, const SqlExpression &right);

private:
    SqlExpression(QString sql, QList<SqlValue> arguments);

    [[nodiscard]] SqlExpression membership(QStringView keyword,
                                           const QList<SqlValue> &values) const;
    [[nodiscard]] SqlExpression binary(QStringView keyword, const SqlExpression &other) const;

    QString m_sql;
    QList<SqlValue> m_arguments;
};

// One term of an ORDER BY clause.
class SqlOrdering
{
public:
    enum class Direction { ascending, descending };

    SqlOrdering(SqlExpression expression, Direction direction);

    [[nodiscard]] const SqlExpression &expression() const noexcept { return m_expression; }
    [[nodiscard]] Direction direction() const noexcept { return m_direction; }

private:
    SqlExpression m_expression;
    Direction m_direction;
};

// A column descriptor of a declared table: its name, as a constant.
struct SqlColumn
{
    QStringView name;

    // The SQL text of the quoted name: "name".
    [[nodiscard]] QString quotedName() const;

    [[nodiscard]] SqlExpression collating(SqlCollation collation) const
    {
        return SqlExpression(*this).collating(collation);
    }
    [[nodiscard]] SqlExpression in(const QList<SqlValue> &values) const
    {
        return SqlExpression(*this).in(values);
    }
    [[nodiscard]] SqlExpression notIn(const QList<SqlValue> &values) const
    {
        return SqlExpression(*this).notIn(values);
    }
    [[nodiscard]] SqlExpression equals(const SqlValue &value) const
    {
        return SqlExpression(*this).equals(value);
    }
    [[nodiscard]] SqlOrdering ascending() const { return SqlExpression(*this).ascending(); }
    [[nodiscard]] SqlOrdering descending() const { return SqlExpression(*this).descending(); }
};

// Quotes an SQL identifier ("a""b" for a"b).
[[nodiscard]] QString quotedSqlIdentifier(QStringView name);

} // namespace Bifold
