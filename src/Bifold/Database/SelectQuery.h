#pragma once

#include "Bifold/Database/RowDecoder.h"
#include "Bifold/Database/SqlExpression.h"
#include "Bifold/Database/SqlStatement.h"
#include "Bifold/Database/SqlTable.h"

#include <QList>

#include <SQLiteCpp/Database.h>

#include <optional>
#include <utility>

namespace Bifold {

// SELECT of every column of a table, in table order, with an optional condition and order.
// Not a template, so that the text is built in one place; SelectQuery adds the record type.
class SelectStatementBuilder
{
public:
    explicit SelectStatementBuilder(SqlTable table);

    void addCondition(const SqlExpression &condition);
    void setOrder(QList<SqlOrdering> order);

    [[nodiscard]] const SqlTable &table() const noexcept { return m_table; }
    [[nodiscard]] SqlStatement statement() const;

private:
    SqlTable m_table;
    std::optional<SqlExpression> m_condition;
    QList<SqlOrdering> m_order;
};

// A select whose rows decode as Record. Record provides `static constexpr SqlTable table` and
// `static Record decode(RowDecoder &)`. Building a query never touches a database; fetchAll runs
// it on a connection.
template <typename Record> class SelectQuery
{
public:
    SelectQuery()
        : m_builder(Record::table)
    {}

    // Adds a condition; several are joined with AND.
    [[nodiscard]] SelectQuery filter(const SqlExpression &condition) const
    {
        SelectQuery query = *this;
        query.m_builder.addCondition(condition);
        return query;
    }

    // Replaces the order with these terms, first term first.
    [[nodiscard]] SelectQuery order(QList<SqlOrdering> terms) const
    {
        SelectQuery query = *this;
        query.m_builder.setOrder(std::move(terms));
        return query;
    }

    [[nodiscard]] SqlStatement statement() const { return m_builder.statement(); }
    [[nodiscard]] const SqlTable &table() const noexcept { return m_builder.table(); }

    // Every row, decoded in order. A row that does not decode fails the whole read with
    // RowDecodingError; SQLite errors are thrown as SQLite::Exception.
    [[nodiscard]] QList<Record> fetchAll(const SQLite::Database &connection) const
    {
        SQLite::Statement statement = m_builder.statement().prepare(connection);
        QList<Record> records;
        while (statement.executeStep()) {
            RowDecoder row(statement);
            records.append(Record::decode(row));
        }
        return records;
    }

private:
    SelectStatementBuilder m_builder;
};

} // namespace Bifold
