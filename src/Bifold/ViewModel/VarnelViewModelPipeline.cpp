// Copy, move and move to the Trash: confirmation, counting with the progress sheet, the item
// walk with its replace question, the refresh of both panels and the failure report.

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/DisplayText.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/OneShotAnswer.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/StoppablePause.h"
#include "Bifold/Support/WhenBoth.h"
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "VarnelViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <exception>
#include <utility>

namespace Bifold {

using namespace Qt::StringLiterals;
using Kind = PendingFileAction::Kind;

namespace {

// The user answered the replace question with Cancel or Stop: the walk ends as on a
// cancellation, without a failure line.
class CopyStopped : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "copy stopped"; }
};

// The fixed texts of each kind of action: its busy status, its progress sheet's title and its
// failure alert's title.
struct KindTexts
{
    QString status;
    QString progressTitle;
    QString failureTitle;
};

// The switch names each kind and has no default, so a compiler can warn when a new kind lacks its
// texts. A value outside the enum reaches Q_UNREACHABLE, which is undefined behaviour.
KindTexts textsOf(Kind kind)
{
    switch (kind) {
    case Kind::copy:
        return {u"Copying…"_s, u"Copy"_s, u"Copy failed"_s};
    case Kind::move:
        return {u"Moving…"_s, u"Move"_s, u"Move failed"_s};
    case Kind::trash:
        return {u"Moving to Trash…"_s, u"Delete"_s, u"Delete failed"_s};
    }
    Q_UNREACHABLE();
}

// Errors that end the walk silently: the user stopped, cancelled the sheet, or the window's
// task was cancelled.
bool endsWalk(const std::exception_ptr &error)
{
    // An exception_ptr shows its type only when rethrown. The pointer must not be null, so callers
    // test it first. Any type not named below counts as an ordinary failure that is worth a line.
    try {
        std::rethrow_exception(error);
    } catch (const CopyStopped &) {
        return true;
    } catch (const TransferCancelled &) {
        return true;
    } catch (const OperationCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The name of the existing item when error is a conflict at the destination.
std::optional<QString> conflictName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ItemConflict &conflict) {
        return conflict.name();
    } catch (...) {
        return std::nullopt;
    }
}

QString failureLine(const FileURL &source, const QString &reason)
{
    return displayText(source.canonicalPath()) + u": "_s + reason;
}

} // namespace

// Only records what is to be done; the disk is not changed until confirmPendingFileAction takes
// the pending action. With no sources, or no folder in the other panel for a copy or move, no
// action is set.
void VarnelViewModel::beginFileAction(Kind kind)
{
    FilePanelViewModel &active = activePanel();
    QList<FileURL> sources;
    if (kind == Kind::trash) {
        if (!canDelete())
            return;
        // When the active panel shows a disk-usage report, the items come from the report and not
        // from the listing beneath it.
        sources = active.diskSpace() ? active.diskSpace()->deleteURLs() : active.transferURLs();
    } else {
        if (!canTransfer())
            return;
        sources = active.transferURLs();
    }
    if (sources.isEmpty())
        return;
    std::optional<FileURL> destination;
    if (kind != Kind::trash) {
        // The destination is stored with the action, so moving the other panel to another folder
        // before confirming does not redirect the transfer.
        destination = folder(otherPanel());
        if (!destination)
            return;
    }
    setPendingFileAction(PendingFileAction{kind, std::move(sources), std::move(destination)});
}

QCoro::Task<> VarnelViewModel::confirmPendingFileAction()
{
    if (m_isPerformingFileAction || !m_pendingFileAction)
        co_return;
    // Copied before the property is cleared, because clearing it destroys the stored action.
    // Clearing it before the run also keeps a second confirmation from starting the same action
    // again.
    PendingFileAction action = *m_pendingFileAction;
    setPendingFileAction(std::nullopt);
    co_await performFileAction(std::move(action));
}

// Frames one run: it sets the window's busy state, lets runFileAction do the work, drains the
// progress stream and resets. That state exists once per window, hence the early return while
// another action runs. There is no suspension between that check and setting the flag, so two
// calls cannot both pass.
QCoro::Task<> VarnelViewModel::performFileAction(PendingFileAction action,
                                                 std::optional<QString> preferredCursorName,
                                                 std::optional<PanelSide> cursorSide,
                                                 std::stop_token stop)
{
    if (m_isPerformingFileAction)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    const OperationStop operation(m_lifetime.get_token(), stop);
    const std::stop_token token = operation.token();

    setPerformingFileAction(true);
    setFileActionStatus(textsOf(action.kind).status);
    // With a single source there is nothing left for "replace all" to cover, so it is offered from
    // two sources up, and not for the Trash.
    m_offersReplaceAll = action.kind != Kind::trash && action.sources.size() > 1;
    m_replaceAllRemaining = false;
    m_replacementVerb =
        action.kind == Kind::move ? ReplacementVerb::moving : ReplacementVerb::copying;

    auto [stream, continuation] = AsyncStream<TransferProgress>::make();
    // A QCoro task starts at once, so the reader runs up to its first suspension before the
    // session that writes to the stream is made.
    QCoro::Task<> consumer = consumeProgress(std::move(stream), token);
    auto session =
        std::make_shared<TransferSession>(textsOf(action.kind).progressTitle, continuation);
    m_transferSession = session;
    // Settled before the first suspension: switching panels during the run does not change which
    // one gets the cursor handling at the end.
    const PanelSide side = cursorSide.value_or(m_activeSide);

    // Kept instead of handled in the catch block, since C++ forbids co_await in a handler and the
    // stream must still be drained. It is reported after the reset, so an unexpected error does
    // not leave the window busy.
    std::exception_ptr unexpected;
    try {
        co_await runFileAction(std::move(action), session, std::move(preferredCursorName), side,
                               token);
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Every snapshot sent before the end is stored before the reset.
    continuation.finish();
    // Finishing the stream must come before this wait: the reader leaves its loop when the stream
    // ends, and would otherwise go on waiting for another snapshot.
    co_await std::move(consumer);
    if (!alive)
        co_return;
    continuation.finish();
    resetAfterFileAction();
    if (unexpected)
        reportIssue(unexpected);
}

void VarnelViewModel::resetAfterFileAction()
{
    // The session goes first, so that closing the sheet below does not cancel a finished run.
    m_transferSession.reset();
    setPerformingFileAction(false);
    setFileActionStatus(std::nullopt);
    m_offersReplaceAll = false;
    m_replaceAllRemaining = false;
    // The sheet closes before its progress is cleared, mirroring beginTransferProgress, which sets
    // the progress before it opens the sheet.
    setTransferSheetPresented(false);
    setTransferProgress(std::nullopt);
}

QCoro::Task<> VarnelViewModel::consumeProgress(AsyncStream<TransferProgress> stream,
                                               std::stop_token stop)
{
    QPointer<VarnelViewModel> alive(this);
    try {
        // An empty optional marks the end of the stream and leaves the loop.
        while (std::optional<TransferProgress> progress = co_await stream.next(stop)) {
            if (!alive)
                co_return;
            setTransferProgress(std::move(progress));
        }
    } catch (...) {
        // The session never finishes the stream with an error; a stop just ends the reading.
    }
}

// Counts, walks the sources, refreshes the panels and reports, in that order. An item that fails
// adds a line and the walk goes on: if the second of three fails, the third is still tried and the
// alert has one line.
QCoro::Task<> VarnelViewModel::runFileAction(PendingFileAction action,
                                             std::shared_ptr<TransferSession> session,
                                             std::optional<QString> preferredCursorName,
                                             PanelSide cursorSide, std::stop_token stop)
{
    QPointer<VarnelViewModel> alive(this);
    // A copy in the frame, because the window may be destroyed during an await. The reference
    // named run below points into this copy, so it must outlive the whole walk.
    const DiskClient disk = m_diskClient;

    std::exception_ptr countError;
    try {
        co_await beginTransferProgress(action, session, stop);
    } catch (...) {
        countError = std::current_exception();
    }
    if (!alive)
        co_return;
    // An error while counting ends the action before the first item is touched, so there is
    // nothing to refresh. A cancellation ends it without an alert.
    if (countError) {
        if (!endsWalk(countError))
            setFileActionFailure(FileActionFailure{textsOf(action.kind).failureTitle,
                                                   localizedDescription(countError)});
        co_return;
    }

    QStringList failures;
    QList<FileURL> trashed;
    // Copies and moves go in runs on the worker: the walk comes back here only for an item that
    // stopped a run (a conflict to ask about, a failure to note, a cancellation) and goes on
    // after it with the next run.
    const DiskClient::TransferRun &run = action.kind == Kind::copy ? disk.copyEach : disk.moveEach;
    // Without a run function, copies and moves go one by one through transfer, and so does the
    // Trash through its own call.
    const bool walksInRuns = action.kind != Kind::trash && action.destinationDirectory && run;
    qsizetype index = 0;
    while (index < action.sources.size()) {
        // Leaving here does not undo finished items; the refresh below still runs, so both panels
        // show what was done so far.
        if (stop.stop_requested() || session->isCancelled())
            break;
        std::exception_ptr runError;
        if (walksInRuns) {
            // Read again for each run, so "replace all" given at one conflict lets the following
            // runs overwrite without coming back to ask.
            const ExistingItems existing =
                m_replaceAllRemaining ? ExistingItems::replace : ExistingItems::keep;
            TransferRunEnd end = co_await run(action.sources, index, *action.destinationDirectory,
                                              existing, session, stop);
            if (!alive)
                co_return;
            // After an error, next is the index of the item that stopped the run. With five
            // sources and a conflict at index 2, index becomes 2 here, that item is handled below,
            // and the next run starts at 3.
            index = end.next;
            if (!end.error)
                continue;
            runError = std::move(end.error);
        }
        const FileURL &source = action.sources.at(index);
        // Advanced before the item is handled, so a failing item is not tried again.
        ++index;
        std::exception_ptr error;
        try {
            if (runError) {
                const std::optional<QString> conflict = conflictName(runError);
                // Rethrown into the catch below, so an error from a run takes the same path as one
                // from a single item.
                if (!conflict)
                    std::rethrow_exception(runError);
                co_await replaceExisting(*conflict, source, *action.destinationDirectory,
                                         action.kind, session, stop);
            } else if (action.kind == Kind::trash) {
                co_await disk.trash(source, stop);
                // Reached only when the call did not throw, so an item that failed to reach the
                // Trash stays in the disk-usage reports.
                trashed.append(source);
            } else if (action.destinationDirectory) {
                co_await transfer(source, *action.destinationDirectory, action.kind, session, stop);
            } else {
                failures.append(failureLine(
                    source,
                    QCoreApplication::translate("Bifold", "The destination folder is missing.")));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive)
            co_return;
        if (error) {
            // Ends the walk without a line for this item, but lines gathered from earlier items
            // are still shown at the end.
            if (endsWalk(error))
                break;
            failures.append(failureLine(source, localizedDescription(error)));
        }
    }

    if (!trashed.isEmpty()) {
        for (FilePanelViewModel *panel : {m_left, m_right}) {
            if (const auto &report = panel->diskSpace())
                report->removeTrashed(trashed);
        }
    }
    co_await reloadAfter(action.kind, std::move(preferredCursorName), cursorSide);
    if (!alive)
        co_return;
    if (!failures.isEmpty())
        setFileActionFailure(
            FileActionFailure{textsOf(action.kind).failureTitle, failureMessage(failures)});
}

// A copy removes nothing from the source folder, so both panels keep their cursors. After a move
// or a deletion the panel on cursorSide goes to the preferred name if one was given; otherwise
// both refresh as after a removal.
QCoro::Task<> VarnelViewModel::reloadAfter(Kind kind, std::optional<QString> preferredCursorName,
                                           PanelSide cursorSide) const
{
    using Anchor = FilePanelViewModel::CursorAnchor;
    FilePanelViewModel &cursorPanel = panel(cursorSide);
    FilePanelViewModel &other = panel(otherSide(cursorSide));
    if (kind == Kind::copy) {
        co_await whenBoth(cursorPanel.reload(Anchor::keep()), other.reload(Anchor::keep()));
    } else if (preferredCursorName) {
        co_await whenBoth(cursorPanel.reload(Anchor::preferred(*preferredCursorName)),
                          other.refreshAfterRemoval());
    } else {
        co_await whenBoth(cursorPanel.refreshAfterRemoval(), other.refreshAfterRemoval());
    }
}

// Shows the sheet and measures the work before the walk. A deletion has no sheet, and a move gets
// one only if crossVolumeSources returns something: when it names one of three sources, just that
// one is measured.
QCoro::Task<> VarnelViewModel::beginTransferProgress(PendingFileAction action,
                                                     std::shared_ptr<TransferSession> session,
                                                     std::stop_token stop)
{
    if (action.kind == Kind::trash)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    const DiskClient disk = m_diskClient;
    QList<FileURL> counted = action.sources;
    if (action.kind == Kind::move) {
        if (!action.destinationDirectory)
            co_return;
        counted =
            co_await disk.crossVolumeSources(action.sources, *action.destinationDirectory, stop);
        // Thrown rather than returned, so the caller cannot take a vanished window for a finished
        // count.
        if (!alive)
            throw OperationCancelled();
        if (counted.isEmpty())
            co_return;
    }
    setTransferProgress(session->progress());
    setTransferSheetPresented(true);
    co_await disk.measureCopy(counted, session, stop);
    if (!alive)
        throw OperationCancelled();
    // A cancel on the session may arrive while measuring without measureCopy throwing, so it is
    // checked again before the session turns to copying.
    if (session->isCancelled())
        throw TransferCancelled();
    session->beginCopying();
}

QCoro::Task<> VarnelViewModel::transfer(FileURL source, FileURL destination, Kind kind,
                                        std::shared_ptr<TransferSession> session,
                                        std::stop_token stop)
{
    if (kind == Kind::trash)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    const DiskClient disk = m_diskClient;
    const auto &plain = kind == Kind::copy ? disk.copy : disk.move;

    // The name is carried out of the handler because the question that follows needs co_await,
    // which a handler may not contain.
    std::optional<QString> conflict;
    try {
        // Passed without moving, since both URLs are needed again if the destination is taken.
        co_await plain(source, destination, session, stop);
        co_return;
    } catch (const ItemConflict &existing) {
        conflict = existing.name();
    }
    if (!alive)
        throw OperationCancelled();
    co_await replaceExisting(*conflict, std::move(source), std::move(destination), kind,
                             std::move(session), std::move(stop));
}

QCoro::Task<> VarnelViewModel::replaceExisting(QString name, FileURL source, FileURL destination,
                                               Kind kind, std::shared_ptr<TransferSession> session,
                                               std::stop_token stop)
{
    QPointer<VarnelViewModel> alive(this);
    const DiskClient disk = m_diskClient;
    const auto &replacing = kind == Kind::copy ? disk.copyReplacing : disk.moveReplacing;
    // Once "replace all" was chosen no question is asked. A plain replace leaves the flag alone,
    // so the next conflict asks again. Cancel throws CopyStopped, which endsWalk recognises.
    if (!m_replaceAllRemaining) {
        const ReplacementChoice choice = co_await confirmReplacement(name, session, stop);
        if (!alive)
            throw OperationCancelled();
        if (choice == ReplacementChoice::cancel)
            throw CopyStopped();
        if (choice == ReplacementChoice::replaceAll)
            m_replaceAllRemaining = true;
    }
    co_await replacing(source, destination, session, stop);
}

QCoro::Task<ReplacementChoice>
VarnelViewModel::confirmReplacement(QString name, std::shared_ptr<TransferSession> session,
                                    std::stop_token stop)
{
    QPointer<VarnelViewModel> alive(this);
    // Copied into the frame before the wait, so the callable outlives the window and a later
    // setReplacePause affects only later questions.
    const Pause pause = m_replacePause ? m_replacePause : Pause(&pauseFor);
    co_await pause(std::chrono::milliseconds(350), stop);
    // A Cancel in the progress sheet during the pause ends the walk as well: no question.
    if (!alive || stop.stop_requested() || session->isCancelled())
        co_return ReplacementChoice::cancel;

    auto question = std::make_unique<OneShotAnswer<ReplacementChoice>>();
    // The reference stays valid when the unique_ptr moves into the member, as the object itself
    // does not move. The member is set before the prompt appears, so that an answer given at once
    // finds its question.
    OneShotAnswer<ReplacementChoice> &pending = *question;
    m_replaceContinuation = std::move(question);
    setReplaceExistingPrompt(ReplaceExistingPrompt{name, m_offersReplaceAll, m_replacementVerb});
    // A question dismissed without a button, or the window going away, answers cancel.
    std::optional<ReplacementChoice> choice;
    try {
        choice = co_await pending;
    } catch (const OperationCancelled &) {
    }
    co_return choice.value_or(ReplacementChoice::cancel);
}

void VarnelViewModel::finishReplacement(ReplacementChoice choice)
{
    // Taken out first, so that clearing the prompt below does not answer it with cancel.
    std::unique_ptr<OneShotAnswer<ReplacementChoice>> question = std::move(m_replaceContinuation);
    setReplaceExistingPrompt(std::nullopt);
    // Empty when the question was already answered, so a second answer has no effect on the walk.
    if (question)
        question->answer(choice);
}

void VarnelViewModel::cancelTransfer()
{
    // The session is cancelled before the question is answered, so the walk already finds it
    // cancelled when the answer wakes it.
    if (m_transferSession)
        m_transferSession->cancel();
    if (m_replaceContinuation)
        finishReplacement(ReplacementChoice::cancel);
}

void VarnelViewModel::setReplacePause(Pause pause)
{
    m_replacePause = std::move(pause);
}

QString VarnelViewModel::failureMessage(const QStringList &lines)
{
    constexpr qsizetype shown = 10;
    // Ten lines are shown in full; twelve give the first ten and then "and 2 more."
    if (lines.size() <= shown)
        return lines.join(u'\n');
    return lines.first(shown).join(u'\n') + u"\nand "_s + QString::number(lines.size() - shown) +
           u" more."_s;
}

// Drops duplicates and items that lie inside another item of the list, keeping the order of the
// rest. From /a, /a/b and /ab it returns /a and /ab: cutting /a/b at its second slash gives /a,
// which is present, while /ab has no later slash to cut at.
QList<FileURL> VarnelViewModel::outermostItems(const QList<FileURL> &urls)
{
    // Each key is looked up against the kept keys of its ancestors, so the cost grows with the
    // depth of the paths, never with the number of items squared.
    QList<FileURL> unique;
    QList<QString> keys;
    // Filled completely before the second pass, so a child listed ahead of its parent is still
    // recognised.
    QSet<QString> seen;
    for (const FileURL &url : urls) {
        QString key = url.canonicalPath();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(url);
        keys.append(std::move(key));
    }
    QList<FileURL> outermost;
    for (qsizetype index = 0; index < unique.size(); ++index) {
        const QString &key = keys.at(index);
        bool isInside = false;
        // The root's "/" at position 0 is skipped: "/" never counts as a container.
        for (qsizetype slash = key.indexOf(u'/', 1); slash > 0 && !isInside;
             slash = key.indexOf(u'/', slash + 1)) {
            isInside = seen.contains(key.left(slash));
        }
        if (!isInside)
            outermost.append(unique.at(index));
    }
    return outermost;
}

} // namespace Bifold
