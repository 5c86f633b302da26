#pragma once

#include "Bifold/Database/SqlValue.h"

#include <QList>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace Bifold {

// The text of one statement and the values of its "?" parameters, in order.
struct SqlStatement
{
    QString sql;
    QList<SqlValue> arguments;

    // Prepares the statement on the connection and binds every argument. Throws
    // SQLite::Exception when it does not prepare.
    [[nodiscard]] SQLite::Statement prepare(const SQLite::Database &connection) const;

    // Runs the statement to its end; returns the number of rows it changed.
    int execute(SQLite::Database &connection) const;

    friend bool operator==(const SqlStatement &, const SqlStatement &) = default;
};

} // namespace Bifold
