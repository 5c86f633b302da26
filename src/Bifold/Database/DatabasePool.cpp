#include "DatabasePool.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <QDir>
#include <QThread>
#include <QUuid>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// SQLite empties a table without a condition by dropping its pages ("truncate optimization"),
// and the update hook does not see such a delete. An authorizer that answers SQLITE_IGNORE to
// a row delete turns the optimization off while the delete itself proceeds, so every deleted
// row reaches the hook. Deletes from SQLite's own schema table are left alone: there IGNORE
// would make DROP statements silently do nothing.
int authorizer(void * /*pool*/, int action, const char *table, const char * /*unused*/,
               const char * /*database*/, const char * /*trigger*/)
{
    if (action == SQLITE_DELETE && table != nullptr && std::strncmp(table, "sqlite_", 7) != 0)
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

// Switches a connection to write-ahead logging and returns the journal mode then in force.
// Switching a new file needs it to itself for a moment, and SQLite answers "database is locked"
// at once, without waiting, when another program is opening the same file: so this waits for
// that program, up to the busy timeout.
std::string enterWriteAheadLogMode(SQLite::Database &connection, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        try {
            SQLite::Statement journalMode(connection, "PRAGMA journal_mode = WAL");
            if (!journalMode.executeStep())
                return {};
            return journalMode.getColumn(0).getString();
        } catch (const SQLite::Exception &error) {
            if ((error.getErrorCode() & 0xff) != SQLITE_BUSY ||
                std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::shared_ptr<DatabasePool> DatabasePool::open(const QString &path,
                                                 const DatabaseConfiguration &configuration)
{
    return std::shared_ptr<DatabasePool>(new DatabasePool(path, configuration, Removal::keepFiles));
}

std::shared_ptr<DatabasePool>
DatabasePool::openTemporary(const DatabaseConfiguration &configuration)
{
    const QString path =
        QDir::tempPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".db"_s;
    return std::shared_ptr<DatabasePool>(
        new DatabasePool(path, configuration, Removal::removeFiles));
}

DatabasePool::DatabasePool(QString path, const DatabaseConfiguration &configuration,
                           Removal removal)
    : m_path(std::move(path))
    , m_removal(removal)
{
    const std::string encodedPath = encodeFileName(m_path).toStdString();
    m_writer = std::make_unique<SQLite::Database>(encodedPath,
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    configureConnection(*m_writer, configuration);

    // Reading the journal mode is also the first read of the file, which fails for a file that
    // is not a database.
    if (QString::fromUtf8(enterWriteAheadLogMode(*m_writer, configuration.busyTimeout))
            .compare(u"wal"_s, Qt::CaseInsensitive) != 0)
        throw SQLite::Exception("the database file could not be put into write-ahead-log mode");

    installObservation();
    m_readers = std::make_shared<DatabaseReaders>(encodedPath, configuration);
}

DatabasePool::~DatabasePool()
{
    // Idle reader connections close with the last reference; a read still running keeps its
    // own and finishes on its file.
    m_readers.reset();
    m_writer.reset();
    if (m_removal == Removal::removeFiles) {
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            ::unlink(encodeFileName(m_path + suffix).constData());
    }
}

void DatabasePool::installObservation()
{
    sqlite3 *handle = m_writer->getHandle();
    sqlite3_update_hook(handle, &DatabasePool::updateHook, this);
    sqlite3_commit_hook(handle, &DatabasePool::commitHook, this);
    sqlite3_rollback_hook(handle, &DatabasePool::rollbackHook, this);
    sqlite3_set_authorizer(handle, authorizer, this);
}

void DatabasePool::updateHook(void *pool, int /*operation*/, const char * /*database*/,
                              const char *table, long long /*rowid*/)
{
    static_cast<DatabasePool *>(pool)->m_touchedTables.insert(QString::fromUtf8(table));
}

int DatabasePool::commitHook(void *pool)
{
    auto *self = static_cast<DatabasePool *>(pool);
    self->m_committedTables.unite(self->m_touchedTables);
    self->m_touchedTables.clear();
    return 0; // let the commit proceed
}

void DatabasePool::rollbackHook(void *pool)
{
    static_cast<DatabasePool *>(pool)->m_touchedTables.clear();
}

DatabasePool::WriteTransaction::WriteTransaction(DatabasePool &pool)
    : m_pool(pool)
{
    Q_ASSERT_X(QThread::currentThread() == pool.thread(), "DatabasePool::write",
               "database writes are made on the main thread");
    Q_ASSERT_X(!pool.m_isWriting, "DatabasePool::write", "a write does not nest in another");
    pool.m_writer->exec("BEGIN IMMEDIATE");
    pool.m_isWriting = true;
}

DatabasePool::WriteTransaction::~WriteTransaction()
{
    if (!m_finished) {
        // A failed COMMIT may already have ended the transaction; ROLLBACK then reports that no
        // transaction is active, which is no error here.
        m_pool.m_writer->tryExec("ROLLBACK");
        m_pool.m_touchedTables.clear();
        m_pool.m_committedTables.clear();
    }
    m_pool.m_isWriting = false;
}

void DatabasePool::WriteTransaction::commit()
{
    m_pool.m_writer->exec("COMMIT");
    m_finished = true;
    QSet<QString> tables = std::exchange(m_pool.m_committedTables, {});
    if (tables.isEmpty())
        return;
    // Queued, so observers run after the writer's call has returned, never inside it.
    QMetaObject::invokeMethod(
        &m_pool,
        [pool = &m_pool, tables = std::move(tables)] { Q_EMIT pool->tablesChanged(tables); },
        Qt::QueuedConnection);
}

} // namespace Bifold
