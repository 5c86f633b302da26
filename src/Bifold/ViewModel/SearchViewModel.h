#pragma once

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/SearchEvent.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Support/ObservedChanges.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace Bifold {

// The state behind the file search sheet: the folder searched, the fields the user fills in,
// the hits found so far in arrival order, the hit under the cursor and a one-line status.
// Lives on the main thread; every setter notifies only when the value really changes.
class SearchViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY patternChanged)
    Q_PROPERTY(QString containingText READ containingText WRITE setContainingText NOTIFY
                   containingTextChanged)
    Q_PROPERTY(bool includesSubdirectories READ includesSubdirectories WRITE
                   setIncludesSubdirectories NOTIFY includesSubdirectoriesChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool didStart READ didStart NOTIFY didStartChanged)
    Q_PROPERTY(QString searchedPattern READ searchedPattern NOTIFY searchedPatternChanged)
    Q_PROPERTY(qint64 skippedFolders READ skippedFolders NOTIFY skippedFoldersChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    SearchViewModel(FileURL directory, bool showsHidden,
                    DiskClient diskClient = Dependencies::current().diskClient,
                    QObject *parent = nullptr);
    ~SearchViewModel() override;

    [[nodiscard]] const FileURL &directory() const noexcept { return m_directory; }
    [[nodiscard]] bool showsHidden() const noexcept { return m_showsHidden; }

    [[nodiscard]] const QString &pattern() const noexcept { return m_pattern; }
    void setPattern(const QString &pattern);
    [[nodiscard]] const QString &containingText() const noexcept { return m_containingText; }
    void setContainingText(const QString &text);
    [[nodiscard]] bool includesSubdirectories() const noexcept { return m_includesSubdirectories; }
    void setIncludesSubdirectories(bool includes);
    [[nodiscard]] const std::optional<QString> &cursorID() const noexcept { return m_cursorID; }
    void setCursorID(const std::optional<QString> &id);

    [[nodiscard]] const QList<SearchHit> &hits() const noexcept { return m_hits; }
    [[nodiscard]] bool isSearching() const noexcept { return m_isSearching; }
    [[nodiscard]] bool didStart() const noexcept { return m_didStart; }
    [[nodiscard]] const QString &searchedPattern() const noexcept { return m_searchedPattern; }
    [[nodiscard]] int64_t skippedFolders() const noexcept { return m_skippedFolders; }

    // Empty before the first start; else "Searching… N found" or "N found", followed by
    // ". 1 folder could not be read." or ". N folders could not be read." when folders were
    // skipped.
    [[nodiscard]] QString statusText() const;
    // The first hit whose id is the cursor's; nothing when the cursor is unset or on no hit.
    [[nodiscard]] std::optional<SearchHit> selectedHit() const;

    // Runs one search with the fields as they are now, reading its events on the main thread
    // until the stream ends, fails (silently: the hits found so far stay) or stop is
    // triggered. Start it only while isSearching() is false; stop it through stop, or by
    // destroying the model, which also stops the walk producing the events.
    QCoro::Task<void> startButtonTapped(std::stop_token stop = {});

Q_SIGNALS:
    void patternChanged();
    void containingTextChanged();
    void includesSubdirectoriesChanged();
    void cursorIDChanged();
    void hitsChanged();
    void isSearchingChanged();
    void didStartChanged();
    void searchedPatternChanged();
    void skippedFoldersChanged();
    void statusTextChanged();

private:
    // Applies one event; the caller announces.
    void apply(SearchEvent event);
    // Brings the status line up to date and emits the change signals.
    void announce();

    const FileURL m_directory;
    const bool m_showsHidden;
    QString m_pattern = QStringLiteral("*");
    QString m_containingText;
    bool m_includesSubdirectories = true;
    QList<SearchHit> m_hits;
    std::optional<QString> m_cursorID;
    bool m_isSearching = false;
    bool m_didStart = false;
    QString m_searchedPattern;
    int64_t m_skippedFolders = 0;
    QString m_statusText;
    const DiskClient m_diskClient;
    std::stop_source m_lifetime;
    ObservedChanges<SearchViewModel> m_changes;
};

} // namespace Bifold
