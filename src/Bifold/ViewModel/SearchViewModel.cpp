#include "SearchViewModel.h"

#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/AsyncStream.h"
#include "TaskSupport.h"

#include <QPointer>

#include <utility>

namespace Bifold {

SearchViewModel::SearchViewModel(FileURL directory, bool showsHidden, DiskClient diskClient,
                                 QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_showsHidden(showsHidden)
    , m_diskClient(std::move(diskClient))
{}

SearchViewModel::~SearchViewModel()
{
    // Ends a running search at once: its stream is let go, which stops the walk, and the
    // suspended loop returns without touching this object when it resumes.
    m_lifetime.request_stop();
}

void SearchViewModel::setPattern(const QString &pattern)
{
    if (assignChanged(m_pattern, pattern))
        Q_EMIT patternChanged();
}

void SearchViewModel::setContainingText(const QString &text)
{
    if (assignChanged(m_containingText, text))
        Q_EMIT containingTextChanged();
}

void SearchViewModel::setIncludesSubdirectories(bool includes)
{
    if (assignChanged(m_includesSubdirectories, includes))
        Q_EMIT includesSubdirectoriesChanged();
}

void SearchViewModel::setCursorID(const std::optional<QString> &id)
{
    if (assignChanged(m_cursorID, id))
        Q_EMIT cursorIDChanged();
}

void SearchViewModel::setHits(QList<SearchHit> hits)
{
    if (!assignChanged(m_hits, std::move(hits)))
        return;
    Q_EMIT hitsChanged();
    updateStatusText();
}

void SearchViewModel::setIsSearching(bool searching)
{
    if (!assignChanged(m_isSearching, searching))
        return;
    Q_EMIT isSearchingChanged();
    updateStatusText();
}

void SearchViewModel::setDidStart(bool started)
{
    if (!assignChanged(m_didStart, started))
        return;
    Q_EMIT didStartChanged();
    updateStatusText();
}

void SearchViewModel::setSearchedPattern(const QString &pattern)
{
    if (assignChanged(m_searchedPattern, pattern))
        Q_EMIT searchedPatternChanged();
}

void SearchViewModel::setSkippedFolders(int64_t count)
{
    if (!assignChanged(m_skippedFolders, count))
        return;
    Q_EMIT skippedFoldersChanged();
    updateStatusText();
}

void SearchViewModel::updateStatusText()
{
    QString text = statusText();
    if (assignChanged(m_statusText, std::move(text)))
        Q_EMIT statusTextChanged();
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
        Q_EMIT hitsChanged();
        updateStatusText();
        // A cursor already placed, by the user or on an earlier batch, stays where it is.
        if (!m_cursorID)
            setCursorID(firstID);
        return;
    }
    case SearchEvent::Case::skippedFolder:
        setSkippedFolders(m_skippedFolders + 1);
        return;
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
    setSearchedPattern(m_pattern);
    setHits({});
    setCursorID(std::nullopt);
    setSkippedFolders(0);
    setIsSearching(true);
    setDidStart(true);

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
        }
    } catch (...) {
        // A failed search keeps the hits found so far and shows no message of its own.
    }
    if (!self)
        co_return;
    setIsSearching(false);
}

} // namespace Bifold
