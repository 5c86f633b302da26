#include "DatabaseReaders.h"

#include <QString>
#include <QUuid>

#include <sqlite3.h>

#include <utility>

namespace Bifold {

namespace {

// uuid(): a new random UUID in its lower-case text form. The tables name it in the default of
// their "id" column, and SQLite refuses to prepare any insert into such a table (and any update
// that sets "id") while the function is unknown, even when the statement supplies the id. It
// is registered neither deterministic (each call must differ) nor direct-only (SQLite does not
// evaluate direct-only functions in a column default).
void uuidFunction(sqlite3_context *context, int /*argumentCount*/, sqlite3_value ** /*arguments*/)
{
    const QByteArray text = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void configureConnection(SQLite::Database &connection, const DatabaseConfiguration &configuration)
{
    connection.setBusyTimeout(static_cast<int>(configuration.busyTimeout.count()));
    const int result = sqlite3_create_function_v2(connection.getHandle(), "uuid", 0, SQLITE_UTF8,
                                                  nullptr, uuidFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw SQLite::Exception(connection.getHandle(), result);
}

DatabaseReaders::DatabaseReaders(std::string path, DatabaseConfiguration configuration)
    : m_path(std::move(path))
    , m_configuration(configuration)
{}

std::unique_ptr<SQLite::Database> DatabaseReaders::acquire()
{
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] {
            return !m_idle.empty() || m_openCount < m_configuration.maximumReaderCount;
        });
        if (!m_idle.empty()) {
            std::unique_ptr<SQLite::Database> connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
        ++m_openCount;
    }
    // Opening happens outside the lock: it touches the file and may wait for it.
    try {
        auto connection = std::make_unique<SQLite::Database>(m_path, SQLite::OPEN_READONLY);
        configureConnection(*connection, m_configuration);
        return connection;
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            --m_openCount;
        }
        m_released.notify_one();
        throw;
    }
}

void DatabaseReaders::release(std::unique_ptr<SQLite::Database> connection)
{
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(connection));
    }
    m_released.notify_one();
}

DatabaseReaders::Lease::Lease(DatabaseReaders &readers)
    : m_readers(readers)
    , m_connection(readers.acquire())
{}

DatabaseReaders::Lease::~Lease()
{
    m_readers.release(std::move(m_connection));
}

} // namespace Bifold
