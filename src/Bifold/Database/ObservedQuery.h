#pragma once

#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/SelectQuery.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Bifold {

// The signal and bookkeeping half of ObservedQuery; a QObject cannot be a template.
class ObservedQueryBase : public QObject
{
    Q_OBJECT

public:
    ~ObservedQueryBase() override;

    [[nodiscard]] const std::shared_ptr<DatabasePool> &database() const noexcept
    {
        return m_database;
    }

Q_SIGNALS:
    // The rows were replaced by a new fetch (also when they came out the same).
    void rowsChanged();

protected:
    ObservedQueryBase(std::shared_ptr<DatabasePool> database, QString table, QObject *parent);

    // Connects to the database's change signal and starts the first fetch. The subclass calls
    // it at the end of its constructor, once refresh() can run.
    void startObserving();

    [[nodiscard]] virtual QCoro::Task<> refresh() = 0;

    // Each fetch takes the next number; only the newest fetch may apply its rows, so a slow
    // fetch that started before a later write cannot overwrite the newer rows.
    [[nodiscard]] std::uint64_t beginFetch() noexcept { return ++m_generation; }
    [[nodiscard]] bool isNewestFetch(std::uint64_t generation) const noexcept
    {
        return generation == m_generation;
    }
    [[nodiscard]] std::stop_token stopToken() const noexcept { return m_stop.get_token(); }

    // Hands a failed fetch to the issue reporter; a cancellation is dropped.
    static void reportFetchFailure(std::exception_ptr error);

private:
    std::shared_ptr<DatabasePool> m_database;
    QString m_table;
    std::uint64_t m_generation = 0;
    std::stop_source m_stop;
};

// The rows of a select, kept up to date: fetched on a reader connection when the query is made
// and again after every committed write that changed the query's table, whoever wrote. Empty
// until the first fetch has arrived; rowsChanged() tells when the rows were replaced. A fetch
// that fails leaves the rows as they were and is reported as an issue. Main thread.
template <typename Record> class ObservedQuery final : public ObservedQueryBase
{
public:
    ObservedQuery(std::shared_ptr<DatabasePool> database, SelectQuery<Record> query,
                  QObject *parent = nullptr)
        : ObservedQueryBase(std::move(database), query.table().name.toString(), parent)
        , m_query(std::move(query))
    {
        startObserving();
    }

    [[nodiscard]] const QList<Record> &rows() const noexcept { return m_rows; }

private:
    QCoro::Task<> refresh() override
    {
        const std::uint64_t generation = beginFetch();
        const QPointer<ObservedQueryBase> self(this);
        std::optional<QList<Record>> rows;
        std::exception_ptr error;
        try {
            rows = co_await database()->read(
                [query = m_query](SQLite::Database &connection) {
                    return query.fetchAll(connection);
                },
                stopToken());
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || !isNewestFetch(generation))
            co_return;
        if (error) {
            reportFetchFailure(error);
            co_return;
        }
        m_rows = std::move(*rows);
        Q_EMIT rowsChanged();
    }

    SelectQuery<Record> m_query;
    QList<Record> m_rows;
};

} // namespace Bifold
