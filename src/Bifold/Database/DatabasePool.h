#pragma once

#include "Bifold/Database/DatabaseConfiguration.h"
#include "Bifold/Database/DatabaseReaders.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/Worker.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace Bifold {

// The program's database: one SQLite file in write-ahead-log mode, opened as one writer
// connection for the main thread and a few reader connections for reads off it.
//
// Writes are synchronous transactions on the writer, made on the main thread one at a time.
// Reads run on the worker pool and see the last committed state, also while a write is under
// way. After a write commits, tablesChanged() is delivered on the main thread with the names of
// the tables whose rows it inserted, updated or deleted; observed queries refresh on it.
class DatabasePool : public QObject
{
    Q_OBJECT

public:
    // Opens the file at path, creating it when missing, and puts it into write-ahead-log mode.
    // Throws SQLite::Exception when the file cannot be opened or created, is not a database, or
    // does not take the journal mode. Main thread.
    [[nodiscard]] static std::shared_ptr<DatabasePool>
    open(const QString &path, const DatabaseConfiguration &configuration = {});

    // Opens a fresh file in the temporary folder, named by a new UUID with ".db". The file and
    // its companions are removed when the pool is destroyed.
    [[nodiscard]] static std::shared_ptr<DatabasePool>
    openTemporary(const DatabaseConfiguration &configuration = {});

    ~DatabasePool() override;

    DatabasePool(const DatabasePool &) = delete;
    DatabasePool &operator=(const DatabasePool &) = delete;

    [[nodiscard]] const QString &path() const noexcept { return m_path; }

    // Runs body(connection) in one immediate write transaction on the writer and commits it;
    // when body or the commit throws, the transaction is rolled back and the error rethrown, so
    // nothing of the call remains. Main thread only; a write never nests in another.
    template <typename Body>
    auto write(Body &&body) -> std::invoke_result_t<Body &, SQLite::Database &>
    {
        WriteTransaction transaction(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<Body &, SQLite::Database &>>) {
            body(*m_writer);
            transaction.commit();
        } else {
            auto result = body(*m_writer);
            transaction.commit();
            return result;
        }
    }

    // Runs body(connection) on a reader connection on the worker pool, inside one read
    // transaction, and resumes the awaiting coroutine on its thread with the result or the
    // error. Throws OperationCancelled when stop was requested before the read started. The
    // read keeps the connections alive, so it may outlast the pool.
    template <typename Body>
    [[nodiscard]] auto read(Body body, std::stop_token stop = {}) const
        -> QCoro::Task<std::invoke_result_t<Body &, SQLite::Database &>>
    {
        std::shared_ptr<DatabaseReaders> readers = m_readers;
        co_return co_await runOnWorker([readers = std::move(readers), body = std::move(body),
                                        stop = std::move(stop)]() mutable {
            throwIfCancelled(stop);
            return readers->read(body);
        });
    }

Q_SIGNALS:
    void tablesChanged(const QSet<QString> &tables);

private:
    enum class Removal { keepFiles, removeFiles };

    DatabasePool(QString path, const DatabaseConfiguration &configuration, Removal removal);

    class WriteTransaction
    {
    public:
        explicit WriteTransaction(DatabasePool &pool);
        ~WriteTransaction();
        WriteTransaction(const WriteTransaction &) = delete;
        WriteTransaction &operator=(const WriteTransaction &) = delete;

        void commit();

    private:
        DatabasePool &m_pool;
        bool m_finished = false;
    };

    void installObservation();

    static void updateHook(void *pool, int operation, const char *database, const char *table,
                           long long rowid);
    static int commitHook(void *pool);
    static void rollbackHook(void *pool);

    QString m_path;
    Removal m_removal;
    std::unique_ptr<SQLite::Database> m_writer;
    std::shared_ptr<DatabaseReaders> m_readers;
    bool m_isWriting = false;
    // Tables touched by the statements of the running write, and those of its commit.
    QSet<QString> m_touchedTables;
    QSet<QString> m_committedTables;
};

} // namespace Bifold
