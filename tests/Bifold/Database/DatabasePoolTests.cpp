/*
 * Tests a SQLite connection pool and the migration runner that works on it, using real database
 * files in temporary places. Writes return their callback's result directly, while reads are
 * awaited. Failures are provoked inside a write or a migration, and the database is then queried
 * to see what stayed. Reports of changed tables arrive as a Qt signal through the event loop, so
 * the test of them has to wait. The migration tests share a log of the steps that ran, which they
 * compare with the identifiers recorded in the database.
 */
#include "Bifold/Database/DatabasePool.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/SqlValue.h"
#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/Coroutines.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace Bifold {
namespace {

// Gives a fresh database with two empty tables, so that tests can tell a change to one from a
// change to the other.
std::shared_ptr<DatabasePool> openWithTable()
{
    auto database = DatabasePool::openTemporary();
    database->write([](SQLite::Database &db) {
        // ON CONFLICT REPLACE makes an explicit NULL id take the default, so uuid() runs even when
        // the insert names the column. The name has no such clause, and a NULL there fails the
        // statement.
        db.exec("CREATE TABLE items (id TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE "
                "DEFAULT (uuid()), name TEXT NOT NULL) STRICT");
        db.exec("CREATE TABLE other (value INTEGER) STRICT");
    });
    return database;
}

// Returns the first column of the first row, or an empty string when there is no row. The text
// belongs to the statement, so it is copied into the QString before the statement goes.
QString queryText(const SQLite::Database &db, const char *sql)
{
    SQLite::Statement statement(db, sql);
    if (!statement.executeStep())
        return {};
    return QString::fromUtf8(statement.getColumn(0).getText());
}

int rowCount(const SQLite::Database &db, const char *table)
{
    // A table name cannot be bound as a parameter, so it is joined into the SQL; pass only fixed
    // names.
    SQLite::Statement statement(db, std::string("SELECT count(*) FROM ") + table);
    // count(*) yields one row even for an empty table, so the result of the step needs no test.
    statement.executeStep();
    return statement.getColumn(0).getInt();
}

TEST(DatabasePool, OpensTheFileInWriteAheadLogModeForWriterAndReaders)
{
    // Declared before the pool, so the pool is closed before the folder is removed.
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"store.db"_s);
    const auto database = DatabasePool::open(path);

    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(
        database->write([](SQLite::Database &db) { return queryText(db, "PRAGMA journal_mode"); }),
        u"wal"_s);
    EXPECT_EQ(Testing::await(database->read(
                  [](SQLite::Database &db) { return queryText(db, "PRAGMA journal_mode"); })),
              u"wal"_s);
}

TEST(DatabasePool, RefusesAFileThatIsNotADatabase)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"notes.db"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file needs content: SQLite accepts an empty file as a new database, while 4096 times 'x'
    // has no valid header.
    file.write(QByteArray(4096, 'x'));
    file.close();

    EXPECT_THROW(static_cast<void>(DatabasePool::open(path)), SQLite::Exception);
    // Read again from disk, since an attempt to open the file must not have written to it, for
    // example while setting the journal mode.
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'x')) << "the file must be left as it was";
}

// Fails once by an exception of the callback's own and once by an SQLite error. Both times valid
// inserts come first, so there is something to roll back.
TEST(DatabasePool, AFailingWriteRollsBackEveryStatementAndRethrows)
{
    const auto database = openWithTable();
    database->write(
        [](SQLite::Database &db) { db.exec("INSERT INTO items (name) VALUES ('kept')"); });

    // The exception must come out with its own type, not wrapped in a database error.
    EXPECT_THROW(database->write([](SQLite::Database &db) {
        db.exec("INSERT INTO items (name) VALUES ('first')");
        db.exec("INSERT INTO other (value) VALUES (1)");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_THROW(database->write([](SQLite::Database &db) {
        db.exec("INSERT INTO items (name) VALUES ('second')");
        db.exec("INSERT INTO items (name) VALUES (NULL)"); // violates NOT NULL: SQLite fails
    }),
                 SQLite::Exception);

    Testing::await(database->read([](SQLite::Database &db) {
        // Only 'kept' may remain. If 'first' or 'second' had survived, the count would be 2 or 3.
        EXPECT_EQ(rowCount(db, "items"), 1);
        EXPECT_EQ(rowCount(db, "other"), 0);
    }));
    // The writer is usable again after a rollback.
    database->write([](SQLite::Database &db) { db.exec("INSERT INTO other (value) VALUES (2)"); });
}

TEST(DatabasePool, EveryConnectionKnowsANonDeterministicUuidFunction)
{
    const auto database = openWithTable();
    // A NULL id takes the column default, which calls uuid() on the writer.
    database->write([](SQLite::Database &db) {
        // Both rows come from one statement. A uuid() evaluated once for the whole statement would
        // give them the same id and break the primary key.
        db.exec("INSERT INTO items (id, name) VALUES (NULL, 'a'), (NULL, 'b')");
        db.exec("UPDATE items SET id = id WHERE name = 'a'");
    });
    const QStringList ids = Testing::await(database->read([](SQLite::Database &db) {
        QStringList values;
        // The third value is made by the connection that reads, which shows that it has the
        // function too. UNION ALL keeps duplicates; plain UNION would merge equal ids and hide the
        // fault.
        SQLite::Statement statement(db, "SELECT id FROM items UNION ALL SELECT uuid()");
        while (statement.executeStep())
            values.append(QString::fromUtf8(statement.getColumn(0).getText()));
        return values;
    }));
    // Two stored ids and one fresh one. The assertion guards the indexing below.
    ASSERT_EQ(ids.size(), 3);
    for (const QString &id : ids) {
        // 32 hex digits and 4 hyphens make 36; a form in braces would have 38.
        EXPECT_EQ(id.size(), 36) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
        EXPECT_FALSE(QUuid::fromString(id).isNull());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
}

TEST(DatabasePool, ReportsTheTablesOfEachCommittedWriteOnTheMainThread)
{
    // A statement run in one write, and the tables its single report must name.
    struct Case
    {
        const char *name;
        const char *statement;
        QSet<QString> tables;
    };
    // The order matters, as the cases share one database: the insert supplies the row that the
    // updates and the deletion then change. The two statements of the third case run in one write
    // and so give one report with both names.
    const Case cases[] = {
        {"insert", "INSERT INTO items (name) VALUES ('x')", {u"items"_s}},
        {"update", "UPDATE items SET name = 'y'", {u"items"_s}},
        {"two tables",
         "INSERT INTO other VALUES (1); UPDATE items SET name = 'z'",
         {u"items"_s, u"other"_s}},
        // Without a condition SQLite would empty the table without visiting its rows.
        {"delete all", "DELETE FROM items", {u"items"_s}},
    };
    const auto database = openWithTable();
    QSignalSpy changes(database.get(), &DatabasePool::tablesChanged);
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each round starts from zero, so the count below covers this round alone.
        changes.clear();
        // A rolled-back write and one that changes no row report nothing.
        EXPECT_THROW(database->write([](SQLite::Database &db) {
            // If a rolled-back change were remembered, "other" would turn up in the report of the
            // next commit.
            db.exec("INSERT INTO other VALUES (9)");
            throw std::runtime_error("rolled back");
        }),
                     std::runtime_error);
        // This write commits, but its condition matches no row.
        database->write([](SQLite::Database &db) { db.exec("DELETE FROM other WHERE 0"); });
        database->write([&](SQLite::Database &db) { db.exec(testCase.statement); });
        EXPECT_TRUE(changes.isEmpty()) << "observers run after the write has returned";
        // Waiting runs the event loop, which the report needs in order to arrive. It returns at
        // the first signal or gives up after 5 seconds.
        ASSERT_TRUE(changes.wait(5000));
        ASSERT_EQ(changes.size(), 1);
        // The exact set is compared, so a table left over from the two writes before would fail
        // the case.
        EXPECT_EQ(changes.at(0).at(0).value<QSet<QString>>(), testCase.tables);
    }
}

TEST(DatabasePool, AReadSeesTheLastCommittedStateAndStopsWhenCancelledBeforeItStarts)
{
    const auto database = openWithTable();
    database->write([](SQLite::Database &db) { db.exec("INSERT INTO items (name) VALUES ('a')"); });
    EXPECT_EQ(
        Testing::await(database->read([](SQLite::Database &db) { return rowCount(db, "items"); })),
        1);

    std::stop_source stop;
    // Stopped before the read is even created, so the await must throw instead of giving a count.
    stop.request_stop();
    EXPECT_THROW(Testing::await(database->read(
                     [](SQLite::Database &db) { return rowCount(db, "items"); }, stop.get_token())),
                 OperationCancelled);
}

TEST(DatabasePool, ATemporaryDatabaseIsAFreshUuidNamedFileRemovedWithThePool)
{
    auto database = DatabasePool::openTemporary();
    const QFileInfo file(database->path());
    EXPECT_EQ(file.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(file.fileName().endsWith(u".db"_s));
    // The base name is the file name without ".db", and it must parse as a UUID.
    EXPECT_TRUE(uuidFromText(file.completeBaseName()).has_value()) << file.fileName().toStdString();
    EXPECT_TRUE(file.exists());
    // The second pool lives until the end of this statement, so both files exist at the same time
    // and need different names.
    EXPECT_NE(DatabasePool::openTemporary()->path(), database->path());

    // Copied now, as the pool can no longer be asked after the reset.
    const QString path = database->path();
    // This is the only pointer to the pool here, so the reset destroys it.
    database.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    // In write-ahead mode SQLite keeps these two files beside the database; they have to go as
    // well.
    EXPECT_FALSE(QFileInfo::exists(path + u"-wal"_s));
    EXPECT_FALSE(QFileInfo::exists(path + u"-shm"_s));
}

// Migrations

struct MigrationLog
{
    // An entry is added when a migration starts, so one that fails later is listed too.
    QStringList ran;
};

// Registers three migrations that note themselves in the log and create one table each. The log is
// captured by reference and must outlive the migrator. The log holds short letters, the database
// the full identifiers, so the two records cannot be confused.
DatabaseMigrator migratorWith(MigrationLog &log, bool secondFails = false)
{
    DatabaseMigrator migrator;
    migrator.registerMigration(u"Create 'a'"_s, [&log](SQLite::Database &db) {
        log.ran.append(u"a"_s);
        db.exec("CREATE TABLE a (x INTEGER)");
    });
    migrator.registerMigration(u"Create 'b'"_s, [&log, secondFails](SQLite::Database &db) {
        log.ran.append(u"b"_s);
        db.exec("CREATE TABLE b (x INTEGER)");
        // The failure comes after table b was created, so that a rollback has something to undo.
        // It relies on the first migration having made table a.
        if (secondFails)
            db.exec("CREATE TABLE a (x INTEGER)"); // already exists
    });
    migrator.registerMigration(u"Create 'c'"_s, [&log](SQLite::Database &db) {
        log.ran.append(u"c"_s);
        db.exec("CREATE TABLE c (x INTEGER)");
    });
    return migrator;
}

// Goes through a write, which needs no await and returns the list directly.
QStringList applied(DatabasePool &database)
{
    return database.write(
        [](SQLite::Database &db) { return DatabaseMigrator::appliedIdentifiers(db); });
}

// The inner block destroys the first pool before the file is opened again, so what was applied can
// only be known from the file.
TEST(DatabaseMigrator, AppliesEachMigrationOnceInRegistrationOrder)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"m.db"_s);
    MigrationLog log;
    {
        const auto database = DatabasePool::open(path);
        migratorWith(log).migrate(*database);
        EXPECT_THAT(log.ran, ElementsAre(u"a"_s, u"b"_s, u"c"_s));
        EXPECT_THAT(applied(*database),
                    ElementsAre(u"Create 'a'"_s, u"Create 'b'"_s, u"Create 'c'"_s));
        // A marker row: if the second run dropped and rebuilt the table, the count at the end
        // would be 0.
        database->write([](SQLite::Database &db) { db.exec("INSERT INTO b VALUES (7)"); });
    }
    log.ran.clear();
    const auto reopened = DatabasePool::open(path);
    // A new migrator with the same identifiers; nothing is carried over from the first object.
    migratorWith(log).migrate(*reopened);
    EXPECT_TRUE(log.ran.isEmpty());
    EXPECT_EQ(reopened->write([](SQLite::Database &db) { return rowCount(db, "b"); }), 1);
}

TEST(DatabaseMigrator, AFailedMigrationLeavesNeitherItsChangesNorItsRecordAndStopsTheRun)
{
    const auto database = DatabasePool::openTemporary();
    MigrationLog log;
    EXPECT_THROW(migratorWith(log, /*secondFails=*/true).migrate(*database), SQLite::Exception);
    // "b" is listed because it started, "c" is not because the run ended at the failure.
    EXPECT_THAT(log.ran, ElementsAre(u"a"_s, u"b"_s));
    // Only the finished migration is recorded, so the failed one is due again at the next run.
    EXPECT_THAT(applied(*database), ElementsAre(u"Create 'a'"_s));
    database->write([](SQLite::Database &db) {
        EXPECT_TRUE(db.tableExists("a"));
        // It was created before the failure, so its absence shows that the whole migration was
        // rolled back.
        EXPECT_FALSE(db.tableExists("b"));
        EXPECT_FALSE(db.tableExists("c"));
    });

    // Run again once the fault is gone: only the missing migrations run.
    log.ran.clear();
    migratorWith(log).migrate(*database);
    // "a" is missing from the log: its record from the failed run was kept and it was skipped.
    EXPECT_THAT(log.ran, ElementsAre(u"b"_s, u"c"_s));
    EXPECT_THAT(applied(*database), ElementsAre(u"Create 'a'"_s, u"Create 'b'"_s, u"Create 'c'"_s));
}

TEST(DatabaseMigrator, RecognisesAnAppliedMigrationByItsExactIdentifierOnly)
{
    const auto database = DatabasePool::openTemporary();
    DatabaseMigrator first;
    first.registerMigration(u"Create 'a'"_s,
                            [](SQLite::Database &db) { db.exec("CREATE TABLE a (x INTEGER)"); });
    first.migrate(*database);

    DatabaseMigrator renamed;
    // Differs from the applied identifier only in the case of its first letter.
    renamed.registerMigration(u"create 'a'"_s,
                              [](SQLite::Database &db) { db.exec("CREATE TABLE a (x INTEGER)"); });
    // The error is the proof: the migration was taken as new, ran, and failed on the table that
    // exists already. Had it been recognised, nothing would have been thrown.
    EXPECT_THROW(renamed.migrate(*database), SQLite::Exception);
    EXPECT_THAT(applied(*database), ElementsAre(u"Create 'a'"_s));
}

} // namespace
} // namespace Bifold
