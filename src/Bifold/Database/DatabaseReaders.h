#pragma once

#include "Bifold/Database/DatabaseConfiguration.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Bifold {

// The read-only connections of a DatabasePool. Connections are opened when a read needs one,
// up to the configured number, and reused; a read runs on one connection inside one deferred
// transaction, so it sees a single committed state of the file however many statements it
// runs. Thread-safe: reads run on worker threads, several at once.
class DatabaseReaders
{
public:
    DatabaseReaders(std::string path, DatabaseConfiguration configuration);

    DatabaseReaders(const DatabaseReaders &) = delete;
    DatabaseReaders &operator=(const DatabaseReaders &) = delete;

    // Runs body(connection) in a read transaction; blocks while every connection is busy.
    template <typename Body>
    auto read(Body &body) -> std::invoke_result_t<Body &, SQLite::Database &>
    {
        const Lease lease(*this);
        SQLite::Transaction transaction(lease.connection(), SQLite::TransactionBehavior::DEFERRED);
        if constexpr (std::is_void_v<std::invoke_result_t<Body &, SQLite::Database &>>) {
            body(lease.connection());
            transaction.commit();
        } else {
            auto result = body(lease.connection());
            transaction.commit();
            return result;
        }
    }

private:
    class Lease
    {
    public:
        explicit Lease(DatabaseReaders &readers);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        [[nodiscard]] SQLite::Database &connection() const noexcept { return *m_connection; }

    private:
        DatabaseReaders &m_readers;
        std::unique_ptr<SQLite::Database> m_connection;
    };

    [[nodiscard]] std::unique_ptr<SQLite::Database> acquire();
    void release(std::unique_ptr<SQLite::Database> connection);

    const std::string m_path;
    const DatabaseConfiguration m_configuration;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::unique_ptr<SQLite::Database>> m_idle;
    int m_openCount = 0;
};

// Sets up a freshly opened connection the way every connection of the program is set up: the
// busy timeout and the SQL function uuid().
void configureConnection(SQLite::Database &connection, const DatabaseConfiguration &configuration);

} // namespace Bifold
