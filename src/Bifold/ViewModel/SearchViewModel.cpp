#include "SearchViewModel.h"

#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/OperationStop.h"

#include <QPointer>

#include <utility>

namespace Bifold {

SearchViewModel::SearchViewModel(FileURL directory, bool showsHidden, DiskClient diskClient,
                                 QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_showsHidden(showsHidden)
    , m_diskClient(std::move(diskClient))
    , m_changes(this,
                {&SearchViewModel::patternChanged, &SearchViewModel::containingTextChanged,
                 &SearchViewModel::includesSubdirectoriesChanged, &SearchViewModel::cursorIDChanged,
                 &SearchViewModel::hitsChanged, &SearchViewModel::isSearchingChanged,
                 &SearchViewModel::didStartChanged, &SearchViewModel::searchedPatternChanged,
                 &SearchViewModel::skippedFoldersChanged, &SearchViewModel::statusTextChanged})
{}

SearchViewModel::~SearchViewModel()
{
    // Ends a running search at once: its stream is let go, which stops the walk, and the
    // suspended loop returns without touching this object when it resumes.
    m_lifetime.request_stop();
}

void SearchViewModel::setPattern(const QString &pattern)
{
    m_changes.assign(m_pattern, pattern, &SearchViewModel::patternChanged);
    announce();
}

void SearchViewModel::setContainingText(const QString &text)
{
    m_changes.assign(m_containingText, text, &SearchViewModel::containingTextChanged);
    announce();
}

void SearchViewModel::setIncludesSubdirectories(bool includes)
{
    m_changes.assign(m_includesSubdirectories, includes,
                     &SearchViewModel::includesSubdirectoriesChanged);
    announce();
}

void SearchViewModel::setCursorID(const std::optional<QString> &id)
{
    m_changes.assign(m_cursorID, id, &SearchViewModel::cursorIDChanged);
    announce();
}

void SearchViewModel::announce()
{
    // The status line follows the counts and the state of the run.
    m_changes.assign(m_statusText, statusText(), &SearchViewModel::statusTextChanged);
    m_changes.announce();
}

QString SearchViewModel::statusText() const
{
    if (!m_didStart)
        return {};
    const QString count = QString::number(m_hits.size());
    QString text = m_isSearching ? tr("Searching… %1 found").arg(count) : tr("%1 found").arg(count);
    if (m_skippedFolders == 1)
        text += tr(". 1 folder could not be read.");
    else if (m_skippedFolders > 1)
        text += tr(". %1 folders could not be read.").arg(QString::number(m_skippedFolders));
    return text;
}

std::optional<SearchHit> SearchViewModel::selectedHit() const
{
    if (!m_cursorID)
        return std::nullopt;
    for (const SearchHit &hit : m_hits) {
        if (hit.id() == *m_cursorID)
            return hit;
    }
    return std::nullopt;
}

void SearchViewModel::apply(SearchEvent event)
{
    switch (event.kind) {
    case SearchEvent::Case::hits: {
        if (event.hits.isEmpty())
            return;
        const QString firstID = event.hits.first().id();
        m_hits.append(std::move(event.hits));
        m_changes.markChanged(&SearchViewModel::hitsChanged);
        // A cursor already placed, by the user or on an earlier batch, stays where it is.
        if (!m_cursorID)
            m_changes.assign(m_cursorID, std::optional<QString>(firstID),
                             &SearchViewModel::cursorIDChanged);
        break;
    }
    case SearchEvent::Case::skippedFolder:
        ++m_skippedFolders;
        m_changes.markChanged(&SearchViewModel::skippedFoldersChanged);
        break;
    }
}

QCoro::Task<void> SearchViewModel::startButtonTapped(std::stop_token stop)
{
    // Two loops would interleave their hits into one list.
    if (m_isSearching)
        co_return;

    const SearchRequest request{.directory = m_directory,
                                .pattern = m_pattern,
                                .containingText = m_containingText,
                                .includesSubdirectories = m_includesSubdirectories,
                                .showsHidden = m_showsHidden};
    m_changes.assign(m_searchedPattern, m_pattern, &SearchViewModel::searchedPatternChanged);
    m_changes.assign(m_hits, QList<SearchHit>(), &SearchViewModel::hitsChanged);
    m_changes.assign(m_cursorID, std::optional<QString>(), &SearchViewModel::cursorIDChanged);
    m_changes.assign(m_skippedFolders, int64_t{0}, &SearchViewModel::skippedFoldersChanged);
    m_changes.assign(m_isSearching, true, &SearchViewModel::isSearchingChanged);
    m_changes.assign(m_didStart, true, &SearchViewModel::didStartChanged);
    announce();

    // The loop ends when the caller stops its task or the model goes away. Either way the
    // stream is let go at that moment, so the walk stops without waiting for the next event.
    const QPointer<SearchViewModel> self(this);
    const OperationStop searchStop(m_lifetime.get_token(), stop);
    const std::stop_token ended = searchStop.token();
    AsyncStream<SearchEvent> stream = m_diskClient.search(request);
    const std::stop_callback producerStopped(ended, [&stream] { stream.cancel(); });

    try {
        while (true) {
            std::optional<SearchEvent> event = co_await stream.next(ended);
            if (!self || !event || ended.stop_requested())
                break;
            apply(std::move(*event));
            announce();
        }
    } catch (...) {
        // A failed search keeps the hits found so far and shows no message of its own.
    }
    if (!self)
        co_return;
    m_changes.assign(m_isSearching, false, &SearchViewModel::isSearchingChanged);
    announce();
}

} // namespace Bifold
