/*
 * Ties a query's fetches to the database's change signal and asks them to stop when the query is
 * destroyed.
 */
#include "ObservedQuery.h"

#include "Bifold/Support/IssueReporter.h"

namespace Bifold {

ObservedQueryBase::ObservedQueryBase(std::shared_ptr<DatabasePool> database, QString table,
                                     QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_table(std::move(table))
{
    Q_ASSERT_X(m_database != nullptr, "ObservedQuery", "an observed query needs a database");
}

ObservedQueryBase::~ObservedQueryBase()
{
    // A read that has not started yet ends as cancelled; one under way runs on, and refresh() then
    // finds the object gone and drops the rows.
    m_stop.request_stop();
}

void ObservedQueryBase::startObserving()
{
    connect(m_database.get(), &DatabasePool::tablesChanged, this,
            [this](const QSet<QString> &tables) {
                // The task can be dropped because a QCoro coroutine starts at once and runs on
                // without it.
                if (tables.contains(m_table))
                    static_cast<void>(refresh());
            });
    static_cast<void>(refresh());
}

void ObservedQueryBase::reportFetchFailure(std::exception_ptr error)
{
    reportIssue(std::move(error));
}

} // namespace Bifold
