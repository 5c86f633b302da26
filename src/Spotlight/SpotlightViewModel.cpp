#include "SpotlightViewModel.h"

#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Support/IssueReporter.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace Bifold {

namespace {

// Texts are equal when they are canonically equivalent, as a precomposed and a decomposed
// "é" are.
bool sameText(const QString &left, const QString &right)
{
    if (left == right)
        return true;
    return left.normalized(QString::NormalizationForm_C) ==
           right.normalized(QString::NormalizationForm_C);
}

} // namespace

SpotlightViewModel::Fetch SpotlightViewModel::databaseFetch(std::shared_ptr<DatabasePool> database)
{
    // Not a coroutine itself: the task it returns owns everything the read needs, so the
    // model (and this function object) may go away while the read runs.
    return [database = std::move(database)](QString text, std::stop_token stop) {
        if (!database)
            throw std::logic_error("the launcher has no database");
        return database->read(
            [text = std::move(text)](SQLite::Database &connection) {
                return QuickAction::matching(text).fetchAll(connection);
            },
            std::move(stop));
    };
}

SpotlightViewModel::SpotlightViewModel(QObject *parent)
    : SpotlightViewModel(databaseFetch(Dependencies::current().defaultDatabase), parent)
{}

SpotlightViewModel::SpotlightViewModel(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_changes(this,
                {&SpotlightViewModel::queryChanged, &SpotlightViewModel::resultsChanged,
                 &SpotlightViewModel::selectionChanged, &SpotlightViewModel::hasSearchedChanged})
{}

SpotlightViewModel::~SpotlightViewModel() = default;

void SpotlightViewModel::setQuery(const QString &query)
{
    // The text is kept as typed, but a canonically equivalent spelling is no change.
    const bool changed = !sameText(m_query, query);
    m_query = query;
    if (changed)
        m_changes.markChanged(&SpotlightViewModel::queryChanged);
    m_changes.announce();
}

std::optional<QuickAction> SpotlightViewModel::selectedAction() const
{
    if (!m_selection)
        return std::nullopt;
    for (const QuickAction &action : m_results) {
        if (action.id == *m_selection)
            return action;
    }
    return std::nullopt;
}

QCoro::Task<> SpotlightViewModel::search(std::stop_token stop)
{
    const QString text = m_query;
    if (text.isEmpty()) {
        showResults({}, false);
        co_return;
    }

    const QPointer<SpotlightViewModel> self(this);
    std::optional<QList<QuickAction>> rows;
    std::exception_ptr error;
    try {
        rows = co_await m_fetch(text, stop);
    } catch (...) {
        error = std::current_exception();
    }
    // A model replaced while its read ran has nobody left to show the rows to.
    if (!self)
        co_return;
    if (error) {
        reportIssue(error);
        co_return;
    }
    if (stop.stop_requested() || !sameText(m_query, text))
        co_return;

    showResults(std::move(*rows), true);
}

void SpotlightViewModel::upArrowKeyPressed()
{
    moveSelection(-1);
}

void SpotlightViewModel::downArrowKeyPressed()
{
    moveSelection(+1);
}

void SpotlightViewModel::moveSelection(std::int64_t offset)
{
    if (m_results.isEmpty())
        return;
    const auto selected =
        std::ranges::find_if(std::as_const(m_results), [this](const QuickAction &action) {
            return m_selection && action.id == *m_selection;
        });
    // Without a highlighted row, Down lands on the first row and Up is clamped onto it.
    std::int64_t target = offset > 0 ? offset - 1 : offset;
    if (selected != m_results.cend())
        target = (selected - m_results.cbegin()) + offset;
    const std::int64_t last = m_results.size() - 1;
    const std::int64_t index = std::min(last, std::max<std::int64_t>(target, 0));
    m_changes.assign(m_selection, std::optional<QUuid>(m_results[static_cast<qsizetype>(index)].id),
                     &SpotlightViewModel::selectionChanged);
    m_changes.announce();
}

void SpotlightViewModel::showResults(QList<QuickAction> results, bool searched)
{
    const std::optional<QUuid> first =
        results.isEmpty() ? std::nullopt : std::optional<QUuid>(results.constFirst().id);
    // Every search result is announced, also one equal to the last.
    m_results = std::move(results);
    m_changes.markChanged(&SpotlightViewModel::resultsChanged);
    m_changes.assign(m_selection, first, &SpotlightViewModel::selectionChanged);
    m_changes.assign(m_hasSearched, searched, &SpotlightViewModel::hasSearchedChanged);
    m_changes.announce();
}

} // namespace Bifold
