#pragma once

#include "Bifold/Support/ObservedChanges.h"
#include "Spotlight/QuickAction.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Bifold {

class DatabasePool;

// The launcher's model: the typed text, the quick actions whose titles match it, the
// highlighted one and whether a search for the text has been applied. It finds actions and
// moves the highlight; performing the chosen one is the window's job. Main thread.
//
// query, selection and hasSearched notify only when their value changes (texts compare under
// canonical equivalence); every assignment to results notifies.
class SpotlightViewModel : public QObject
{
    Q_OBJECT

public:
    // Runs the launcher query for a text on a reader and resumes on the main thread with the
    // rows. It must not capture anything that dies with the model: a read may outlive it.
    using Fetch = std::function<QCoro::Task<QList<QuickAction>>(QString text, std::stop_token)>;

    // Reads from the dependency container's default database.
    explicit SpotlightViewModel(QObject *parent = nullptr);
    // Reads through fetch instead; for tests that count or hold back the reads.
    explicit SpotlightViewModel(Fetch fetch, QObject *parent = nullptr);
    ~SpotlightViewModel() override;

    // The fetch that runs QuickAction::matching on the database's readers.
    [[nodiscard]] static Fetch databaseFetch(std::shared_ptr<DatabasePool> database);

    [[nodiscard]] const QString &query() const noexcept { return m_query; }
    // Changes nothing else: the results stay until the next search() applies or clears them.
    void setQuery(const QString &query);

    [[nodiscard]] const QList<QuickAction> &results() const noexcept { return m_results; }
    [[nodiscard]] const std::optional<QUuid> &selection() const noexcept { return m_selection; }
    [[nodiscard]] bool hasSearched() const noexcept { return m_hasSearched; }

    // The first result whose id is the selection; none without one.
    [[nodiscard]] std::optional<QuickAction> selectedAction() const;

    // Brings results, selection and hasSearched up to date with the query. An empty query
    // clears them at once without reading. Otherwise the matching actions are read off the
    // main thread and applied (results, then the first row as selection, then hasSearched)
    // unless stop was requested or the query changed meanwhile. A failed read is reported as an
    // issue and changes nothing; a cancelled one is dropped. Never throws.
    QCoro::Task<> search(std::stop_token stop = {});

    // Move the highlight one row up or down, stopping at the ends; with no highlighted row
    // both select the first row. Nothing happens without results.
    void upArrowKeyPressed();
    void downArrowKeyPressed();

Q_SIGNALS:
    void queryChanged();
    void resultsChanged();
    void selectionChanged();
    void hasSearchedChanged();

private:
    void moveSelection(std::int64_t offset);
    // Shows the rows of a finished search (or none for an empty query), highlighting the first.
    void showResults(QList<QuickAction> results, bool searched);

    Fetch m_fetch;
    QString m_query;
    QList<QuickAction> m_results;
    std::optional<QUuid> m_selection;
    bool m_hasSearched = false;
    ObservedChanges<SpotlightViewModel> m_changes;
};

} // namespace Bifold
