#include "DatabaseMigrator.h"

#include "Bifold/Database/DatabasePool.h"

#include <SQLiteCpp/Statement.h>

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
    SQLite::Statement statement(connection, std::string("SELECT \"identifier\" FROM \"") +
                                                bookkeepingTable + "\" ORDER BY rowid");
    while (statement.executeStep())
        identifiers.append(QString::fromUtf8(statement.getColumn(0).getText()));
    return identifiers;
}

void DatabaseMigrator::migrate(DatabasePool &database) const
{
    const QStringList applied = database.write([](SQLite::Database &connection) {
        connection.exec(std::string("CREATE TABLE IF NOT EXISTS \"") + bookkeepingTable +
                        "\" (\"identifier\" TEXT NOT NULL PRIMARY KEY) STRICT");
        return appliedIdentifiers(connection);
    });
    for (const Migration &migration : m_migrations) {
        if (applied.contains(migration.identifier))
            continue;
        database.write([&](SQLite::Database &connection) {
            migration.body(connection);
            SQLite::Statement record(connection, std::string("INSERT INTO \"") + bookkeepingTable +
                                                     "\" (\"identifier\") VALUES (?)");
            record.bind(1, migration.identifier.toStdString());
            record.exec();
        });
    }
}

} // namespace Bifold
