/*
 * Holds the window-level state around two file panels and works out from it which commands are
 * available, what the quick view shows and which folders are open. Setters go through setObserved,
 * which announces the changed property at once and queues one check of the derived values. Signals
 * from the panels, their disk space reports and the favorites queue the same check. checkDerived
 * then compares fresh values with the last announced ones and emits only for real differences.
 * State that feeds a derived value therefore has to reach scheduleDerivedCheck when it changes, or
 * the views stay out of date.
 */
#include "VarnelViewModel.h"

#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/OneShotAnswer.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "Spotlight/SpotlightViewModel.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

VarnelViewModel::VarnelViewModel(CanPreview canPreview, QObject *parent)
    : QObject(parent)
    , m_canPreview(std::move(canPreview))
    , m_favorites(std::make_unique<FavoritesViewModel>())
    , m_spotlight(std::make_shared<SpotlightViewModel>())
    , m_diskClient(Dependencies::current().diskClient)
    , m_workspaceClient(Dependencies::current().workspaceClient)
    , m_userDefaults(Dependencies::current().userDefaults)
    , m_left(new FilePanelViewModel(m_diskClient, this))
    , m_right(new FilePanelViewModel(m_diskClient, this))
    , m_changes(this, {&VarnelViewModel::activeSideChanged,
                       &VarnelViewModel::isFullDiskAccessOfferPresentedChanged,
                       &VarnelViewModel::maskModeChanged,
                       &VarnelViewModel::maskPatternChanged,
                       &VarnelViewModel::maskDraftChanged,
                       &VarnelViewModel::pendingFileActionChanged,
                       &VarnelViewModel::replaceExistingPromptChanged,
                       &VarnelViewModel::fileActionFailureChanged,
                       &VarnelViewModel::fileActionStatusChanged,
                       &VarnelViewModel::isPerformingFileActionChanged,
                       &VarnelViewModel::isTransferSheetPresentedChanged,
                       &VarnelViewModel::transferProgressChanged,
                       &VarnelViewModel::namePromptChanged,
                       &VarnelViewModel::nameDraftChanged,
                       &VarnelViewModel::fileTextChanged,
                       &VarnelViewModel::fileViewerChanged,
                       &VarnelViewModel::searchChanged,
                       &VarnelViewModel::isQuickViewPresentedChanged,
                       &VarnelViewModel::isSpotlightPresentedChanged,
                       &VarnelViewModel::spotlightChanged,
                       &VarnelViewModel::isStarMenuRequestedChanged})
{
    connect(m_favorites.get(), &FavoritesViewModel::userFavoritesChanged, this,
            &VarnelViewModel::scheduleDerivedCheck);
    // watchPanel tells the sides apart by comparing with m_left, so both panels must exist by now.
    watchPanel(*m_left);
    watchPanel(*m_right);
    watchFavoriteBars();
    // These snapshots are the baseline for checkDerived. Without them the first check would
    // compare against default values and could announce changes that never happened.
    m_announcedAvailability = availability();
    m_announcedQuickView = quickView();
    m_announcedOpenDirectories = openDirectories();
}

VarnelViewModel::~VarnelViewModel()
{
    m_lifetime.request_stop();
    if (m_transferSession)
        m_transferSession->cancel();
    // The waiting run resumes from the event loop with cancel and finds the model gone.
    m_replaceContinuation.reset();
    // The panels are children and go with QObject's destructor; disconnect first so that their
    // last signals find no half-destroyed window model.
    disconnect(m_left, nullptr, this, nullptr);
    disconnect(m_right, nullptr, this, nullptr);
}

// The property's own signal goes out before this returns, while the derived signals follow from
// the event loop. An unchanged value schedules no check.
template <typename T, typename U>
void VarnelViewModel::setObserved(T &field, U &&value, void (VarnelViewModel::*signal)())
{
    if (m_changes.assign(field, std::forward<U>(value), signal))
        scheduleDerivedCheck();
    m_changes.announce();
}

// Switching sides changes which panel the can... methods and the quick view read, so derived
// values can change although neither panel did.
void VarnelViewModel::setActiveSide(PanelSide side)
{
    setObserved(m_activeSide, side, &VarnelViewModel::activeSideChanged);
}

void VarnelViewModel::setFullDiskAccessOfferPresented(bool presented)
{
    setObserved(m_isFullDiskAccessOfferPresented, presented,
                &VarnelViewModel::isFullDiskAccessOfferPresentedChanged);
}

void VarnelViewModel::setMaskMode(std::optional<SelectionMaskMode> mode)
{
    setObserved(m_maskMode, mode, &VarnelViewModel::maskModeChanged);
}

void VarnelViewModel::setMaskPattern(QString pattern)
{
    setObserved(m_maskPattern, std::move(pattern), &VarnelViewModel::maskPatternChanged);
}

void VarnelViewModel::setMaskDraft(QString draft)
{
    setObserved(m_maskDraft, std::move(draft), &VarnelViewModel::maskDraftChanged);
}

void VarnelViewModel::setPendingFileAction(std::optional<PendingFileAction> action)
{
    setObserved(m_pendingFileAction, std::move(action), &VarnelViewModel::pendingFileActionChanged);
}

// Clearing the prompt while a run waits counts as cancel, even if no prompt was set. Code that
// delivers a real answer must therefore take m_replaceContinuation out before it clears the
// prompt. The pointer is emptied before cancel() is called, so a nested call finds nothing left to
// cancel.
void VarnelViewModel::setReplaceExistingPrompt(std::optional<ReplaceExistingPrompt> prompt)
{
    // Read before prompt is moved from, so the test below sees what the caller passed.
    const bool cleared = !prompt;
    setObserved(m_replaceExistingPrompt, std::move(prompt),
                &VarnelViewModel::replaceExistingPromptChanged);
    // Cleared other than by an answer (Escape, the window manager, its window closing): the
    // waiting run must not stay suspended, so it gets cancel.
    if (cleared && m_replaceContinuation)
        std::exchange(m_replaceContinuation, nullptr)->cancel();
}

void VarnelViewModel::setFileActionFailure(std::optional<FileActionFailure> failure)
{
    setObserved(m_fileActionFailure, std::move(failure),
                &VarnelViewModel::fileActionFailureChanged);
}

void VarnelViewModel::setFileActionStatus(std::optional<QString> status)
{
    setObserved(m_fileActionStatus, std::move(status), &VarnelViewModel::fileActionStatusChanged);
}

// While this is true canBeginFileAction() is false, and with it every command that builds on it.
// Whoever sets it must clear it on each way out, failure included.
void VarnelViewModel::setPerformingFileAction(bool performing)
{
    setObserved(m_isPerformingFileAction, performing,
                &VarnelViewModel::isPerformingFileActionChanged);
}

// Hiding the sheet cancels whenever m_transferSession is still set, even if the sheet was already
// hidden. A finished run has to drop its session first for the closing to be a plain one.
void VarnelViewModel::setTransferSheetPresented(bool presented)
{
    setObserved(m_isTransferSheetPresented, presented,
                &VarnelViewModel::isTransferSheetPresentedChanged);
    // The sheet closed while its run goes on (Escape, the window manager): that is its Cancel.
    if (!presented && m_transferSession)
        cancelTransfer();
}

void VarnelViewModel::setTransferProgress(std::optional<TransferProgress> progress)
{
    setObserved(m_transferProgress, std::move(progress), &VarnelViewModel::transferProgressChanged);
}

void VarnelViewModel::setNamePrompt(std::optional<NamePrompt> prompt)
{
    setObserved(m_namePrompt, std::move(prompt), &VarnelViewModel::namePromptChanged);
}

void VarnelViewModel::setNameDraft(QString draft)
{
    setObserved(m_nameDraft, std::move(draft), &VarnelViewModel::nameDraftChanged);
}

void VarnelViewModel::setFileText(std::shared_ptr<FileTextViewModel> model)
{
    setObserved(m_fileText, std::move(model), &VarnelViewModel::fileTextChanged);
}

void VarnelViewModel::setFileViewer(std::optional<FileViewer> viewer)
{
    setObserved(m_fileViewer, std::move(viewer), &VarnelViewModel::fileViewerChanged);
}

void VarnelViewModel::setSearch(std::shared_ptr<SearchViewModel> model)
{
    setObserved(m_search, std::move(model), &VarnelViewModel::searchChanged);
}

void VarnelViewModel::setQuickViewPresented(bool presented)
{
    setObserved(m_isQuickViewPresented, presented, &VarnelViewModel::isQuickViewPresentedChanged);
}

void VarnelViewModel::setSpotlightPresented(bool presented)
{
    setObserved(m_isSpotlightPresented, presented, &VarnelViewModel::isSpotlightPresentedChanged);
}

// The constructor supplies the first model, so replacing it with another non-null one keeps the
// pointer usable throughout. Q_ASSERT_X checks this only in builds with assertions enabled, so
// callers must keep the rule themselves.
void VarnelViewModel::setSpotlight(std::shared_ptr<SpotlightViewModel> model)
{
    Q_ASSERT_X(model, "VarnelViewModel::setSpotlight", "the launcher model is never null");
    setObserved(m_spotlight, std::move(model), &VarnelViewModel::spotlightChanged);
}

void VarnelViewModel::setStarMenuRequested(bool requested)
{
    setObserved(m_isStarMenuRequested, requested, &VarnelViewModel::isStarMenuRequestedChanged);
}

// Starts the favorites, then decides whether to offer full disk access. The stored flag ends the
// method before the disk is asked, and exceptions are reported here instead of reaching the
// awaiting caller.
QCoro::Task<> VarnelViewModel::task(std::stop_token stop)
{
    try {
        m_favorites->task();
        const QString key = QString::fromLatin1(fullDiskAccessOfferKey);
        if (m_userDefaults.boolForKey(key).value_or(false))
            co_return;

        // The model can be destroyed while the access check is suspended. alive and token live in
        // the coroutine frame, so they can still be tested afterwards, and that test must come
        // before any member is touched.
        QPointer<VarnelViewModel> alive(this);
        const OperationStop operation(m_lifetime.get_token(), stop);
        const std::stop_token token = operation.token();
        const bool hasAccess = co_await m_diskClient.hasFullDiskAccess(token);
        if (!alive || token.stop_requested())
            co_return;
        // Access that is already granted sets the same flag as an answered offer, so later runs
        // skip the check altogether.
        if (hasAccess)
            m_userDefaults.setBool(key, true);
        else
            setFullDiskAccessOfferPresented(true);
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

// Closing the offer through setFullDiskAccessOfferPresented(false) alone stores nothing, and the
// next task() could show it again.
void VarnelViewModel::rememberFullDiskAccessOffer()
{
    m_userDefaults.setBool(QString::fromLatin1(fullDiskAccessOfferKey), true);
    setFullDiskAccessOfferPresented(false);
}

// Differs from canBeginFileAction() on purpose-relevant points: the launcher counts here but does
// not block file actions, while a running action or an eject blocks file actions without being
// modal. Quick view and the star menu count in neither.
bool VarnelViewModel::isModalPresented() const
{
    return m_maskMode || m_namePrompt || m_search || m_fileText || m_fileViewer ||
           m_pendingFileAction || m_replaceExistingPrompt || m_fileActionFailure ||
           m_isTransferSheetPresented || m_isFullDiskAccessOfferPresented || m_isSpotlightPresented;
}

bool VarnelViewModel::canBeginFileAction() const
{
    return !m_isPerformingFileAction && !m_isEjecting && !m_isTransferSheetPresented &&
           !m_pendingFileAction && !m_replaceExistingPrompt && !m_fileActionFailure &&
           !m_maskMode && !m_namePrompt && !m_fileText && !m_fileViewer && !m_search &&
           !m_isFullDiskAccessOfferPresented;
}

// The other panel is the destination, so it must show a folder and no report. With the left side
// active and the right one without a directory URL, the result is false however many items are
// selected on the left.
bool VarnelViewModel::canTransfer() const
{
    const FilePanelViewModel &other = otherPanel();
    return canBeginFileAction() && !showsReport(other) && folder(other) &&
           !activePanel().transferURLs().isEmpty();
}

// A report replaces the panel's selection as the source: if its deleteURLs() is empty the answer
// is false, whatever transferURLs() holds.
bool VarnelViewModel::canDelete() const
{
    if (!canBeginFileAction())
        return false;
    const FilePanelViewModel &active = activePanel();
    if (const auto &report = active.diskSpace())
        return !report->deleteURLs().isEmpty();
    return !active.transferURLs().isEmpty();
}

// Needs a folder to create in but no cursor or selection, so an empty folder qualifies.
bool VarnelViewModel::canCreateFolder() const
{
    const FilePanelViewModel &active = activePanel();
    return canBeginFileAction() && !showsReport(active) && folder(active);
}

bool VarnelViewModel::canView() const
{
    const FilePanelViewModel &active = activePanel();
    return canBeginFileAction() && !showsReport(active) && active.cursorFileURL();
}

// Asks for cursorRenameURL() where canView() asks for cursorFileURL(), so the two commands can
// differ for the same cursor.
bool VarnelViewModel::canRename() const
{
    const FilePanelViewModel &active = activePanel();
    return canBeginFileAction() && !showsReport(active) && active.cursorRenameURL();
}

bool VarnelViewModel::canMoveToNewFolder() const
{
    const FilePanelViewModel &active = activePanel();
    return canBeginFileAction() && !showsReport(active) &&
           active.moveToNewFolderKeyTarget().has_value();
}

// Left comes before right and a panel without a folder is skipped, so an index does not identify a
// side: with only the right panel on a folder, that folder is at index 0. Two panels on the same
// folder list it twice.
QList<FileURL> VarnelViewModel::openDirectories() const
{
    QList<FileURL> folders;
    for (const FilePanelViewModel *panel : {m_left, m_right}) {
        if (auto shown = folder(*panel))
            folders.append(std::move(*shown));
    }
    return folders;
}

// The preview covers the panel across from the active one: with left active it is on the right,
// and it moves over when the active side changes.
std::optional<PanelSide> VarnelViewModel::quickViewSide() const
{
    if (!m_isQuickViewPresented)
        return std::nullopt;
    return otherSide(m_activeSide);
}

// Can be empty while quickViewSide() has a value, namely when the view is open and the active
// panel has no file under its cursor.
std::optional<FileURL> VarnelViewModel::quickViewURL() const
{
    if (!m_isQuickViewPresented)
        return std::nullopt;
    return activePanel().cursorFileURL();
}

VarnelViewModel::Availability VarnelViewModel::availability() const
{
    return Availability{.isModalPresented = isModalPresented(),
                        .canBeginFileAction = canBeginFileAction(),
                        .canTransfer = canTransfer(),
                        .canDelete = canDelete(),
                        .canCreateFolder = canCreateFolder(),
                        .canView = canView(),
                        .canRename = canRename(),
                        .canMoveToNewFolder = canMoveToNewFolder()};
}

VarnelViewModel::QuickView VarnelViewModel::quickView() const
{
    return QuickView{.side = quickViewSide(), .url = quickViewURL()};
}

// Returns a copy, so the result does not depend on the panel staying at its location.
std::optional<FileURL> VarnelViewModel::folder(const FilePanelViewModel &panel)
{
    if (const FileURL *url = panel.location().directoryURL())
        return *url;
    return std::nullopt;
}

bool VarnelViewModel::showsReport(const FilePanelViewModel &panel)
{
    return panel.diskSpace() != nullptr;
}

// Call once for each panel, since a second call would double the connections. Any panel other than
// m_left is given the right side's report connections.
void VarnelViewModel::watchPanel(FilePanelViewModel &panel)
{
    for (auto signal :
         {&FilePanelViewModel::locationChanged, &FilePanelViewModel::cursorIDChanged,
          &FilePanelViewModel::selectedIDsChanged, &FilePanelViewModel::showsHiddenChanged}) {
        connect(&panel, signal, this, &VarnelViewModel::scheduleDerivedCheck);
    }
    // A reference to a member array, which the lambda below can keep because its connection ends
    // with this object.
    auto &connections = &panel == m_left ? m_leftReport : m_rightReport;
    connect(&panel, &FilePanelViewModel::diskSpaceChanged, this, [this, &panel, &connections] {
        watchReport(panel, connections);
        scheduleDerivedCheck();
    });
}

// Moves the watch from the panel's previous report to its current one. Dropping the old
// connections first keeps a replaced report from triggering checks; when the report was closed,
// nothing is connected in their place.
void VarnelViewModel::watchReport(FilePanelViewModel &panel,
                                  QMetaObject::Connection (&connections)[4]) const
{
    // On the first call these are default-constructed connections, for which disconnect does
    // nothing but return false.
    for (auto &connection : connections)
        disconnect(connection);
    DiskSpaceModel *report = panel.diskSpace().get();
    if (!report)
        return;
    // What a report's deletion sources depend on.
    int index = 0;
    // The four signals fill the four slots of connections exactly; adding one here means enlarging
    // the arrays and the parameter type as well.
    for (auto signal : {&DiskSpaceModel::itemsChanged, &DiskSpaceModel::cursorIDChanged,
                        &DiskSpaceModel::selectedIDsChanged, &DiskSpaceModel::directoryChanged}) {
        connections[index++] =
            connect(report, signal, this, &VarnelViewModel::scheduleDerivedCheck);
    }
}

// Merges a burst of changes into one check: if the cursor, the selection and the active side
// change in one go, the first call queues checkDerived and the other two return early. Queuing
// also lets a change made in several steps finish before the derived values are read.
void VarnelViewModel::scheduleDerivedCheck()
{
    if (m_isDerivedCheckScheduled)
        return;
    m_isDerivedCheckScheduled = true;
    QMetaObject::invokeMethod(this, &VarnelViewModel::checkDerived, Qt::QueuedConnection);
}

void VarnelViewModel::checkDerived()
{
    // Cleared before anything is emitted, so a slot that changes state during the signals below
    // can queue another check.
    m_isDerivedCheckScheduled = false;
    // The whole set is compared at once: opening a name prompt turns isModalPresented on and
    // canBeginFileAction off, yet emits a single signal. The snapshot is stored before the signal,
    // so a nested check does not announce the same change again.
    if (Availability now = availability(); now != m_announcedAvailability) {
        m_announcedAvailability = now;
        Q_EMIT availabilityChanged();
    }
    if (QuickView now = quickView(); now != m_announcedQuickView) {
        m_announcedQuickView = std::move(now);
        Q_EMIT quickViewChanged();
    }
    if (QList<FileURL> now = openDirectories(); now != m_announcedOpenDirectories) {
        m_announcedOpenDirectories = std::move(now);
        Q_EMIT openDirectoriesChanged();
    }
}

} // namespace Bifold
