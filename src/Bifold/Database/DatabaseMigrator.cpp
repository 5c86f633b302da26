/*
 * Keeps an ordered list of named schema changes and runs those whose names the database's
 * bookkeeping table lacks. Registration comes before migrate, which walks the list inside a single
 * write and compares it with the names read from the file. Renaming a migration that was already
 * applied therefore makes it run again.
 */
#include "DatabaseMigrator.h"

#include "Bifold/Database/DatabasePool.h"

#include <SQLiteCpp/Statement.h>

#include <exception>
#include <string>

namespace Bifold {

void DatabaseMigrator::registerMigration(QString identifier, Body body)
{
    Q_ASSERT_X(!registeredIdentifiers().contains(identifier), "DatabaseMigrator::registerMigration",
               "migration identifiers are unique");
    m_migrations.append({std::move(identifier), std::move(body)});
}

QStringList DatabaseMigrator::registeredIdentifiers() const
{
    QStringList identifiers;
    for (const Migration &migration : m_migrations)
        identifiers.append(migration.identifier);
    return identifiers;
}

QStringList DatabaseMigrator::appliedIdentifiers(const SQLite::Database &connection)
{
    QStringList identifiers;
    if (!connection.tableExists(bookkeepingTable))
        return identifiers;
    // The text primary key leaves the table its own rowid, which grows with the inserts, so
    // sorting by it gives the order of application.
    SQLite::Statement statement(connection, std::string(R"(SELECT "identifier" FROM ")") +
                                                bookkeepingTable + "\" ORDER BY rowid");
    while (statement.executeStep())
        identifiers.append(QString::fromUtf8(statement.getColumn(0).getText()));
    return identifiers;
}

void DatabaseMigrator::migrate(DatabasePool &database) const
{
    // The record is read and the missing migrations are applied under one write lock: a second
    // program starting at the same moment waits for it, then finds every migration recorded.
    // Each migration still stands or falls with its record, through a savepoint of its own.
    std::exception_ptr failure;
    database.write([&](SQLite::Database &connection) {
        connection.exec(std::string("CREATE TABLE IF NOT EXISTS \"") + bookkeepingTable +
                        R"(" ("identifier" TEXT NOT NULL PRIMARY KEY) STRICT)");
        const QStringList applied = appliedIdentifiers(connection);
        for (const Migration &migration : m_migrations) {
            if (applied.contains(migration.identifier))
                continue;
            connection.exec("SAVEPOINT migration");
            try {
                migration.body(connection);
                SQLite::Statement record(connection, std::string("INSERT INTO \"") +
                                                         bookkeepingTable +
                                                         R"(" ("identifier") VALUES (?))");
                record.bind(1, migration.identifier.toStdString());
                record.exec();
                connection.exec("RELEASE migration");
            } catch (...) {
                // Kept instead of thrown here, so the callback returns normally and the earlier
                // migrations can be committed. If B fails among A, B and C, A stays recorded and
                // the next run starts at B.
                failure = std::current_exception();
                // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to
                // follow. tryExec does not throw, which keeps the first error the one reported.
                connection.tryExec("ROLLBACK TO migration");
                connection.tryExec("RELEASE migration");
                return;
            }
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Bifold
