#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>

#include <functional>

namespace Bifold {

class DatabasePool;

// Brings a database's schema up to date through named migrations. The identifiers of the
// applied ones are kept in a bookkeeping table in the same file, so they are part of the file's
// format: a migration counts as applied only when its identifier is recorded, character for
// character. The migrator never erases a database whose schema differs from what it expects.
class DatabaseMigrator
{
public:
    using Body = std::function<void(SQLite::Database &)>;

    // The bookkeeping table.
    static constexpr const char *bookkeepingTable = "bifoldMigrations";

    // Adds a migration after the ones registered so far. Identifiers are unique.
    void registerMigration(QString identifier, Body body);

    [[nodiscard]] QStringList registeredIdentifiers() const;

    // Applies, in registration order, every registered migration whose identifier is not yet
    // recorded. The record is read and the migrations are applied in one write transaction, so
    // two programs migrating one file at once apply each migration once. Each migration stands
    // or falls together with the recording of its identifier: a failing one leaves neither its
    // changes nor its record, the ones before it stay applied, and the ones after it do not run.
    // Throws the error of the step that failed. Main thread.
    void migrate(DatabasePool &database) const;

    // The identifiers recorded in the file, in the order they were applied; empty when the
    // bookkeeping table does not exist.
    [[nodiscard]] static QStringList appliedIdentifiers(const SQLite::Database &connection);

private:
    struct Migration
    {
        QString identifier;
        Body body;
    };

    QList<Migration> m_migrations;
};

} // namespace Bifold
