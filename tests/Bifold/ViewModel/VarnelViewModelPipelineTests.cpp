/*
 * Drives the window's file actions (copy, move and trash) from start to finish and checks what
 * reached the disk, what was asked, what was reported and which panels reloaded. Most tests start
 * an action as a coroutine, let it run up to a replace question or a held disk call, then answer,
 * cancel, stop or destroy the window before awaiting the rest. The scripted disk records its calls
 * in order, so the expected lists check the order of the walk as well as its members. Tests that
 * need no window call static helpers of the view model directly. The live tests at the end repeat
 * the main paths on real temporary folders.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "PanelTestSupport.h"
#include "TestSupport/Printers.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Kind = PendingFileAction::Kind;
using Operation = ScriptedDiskClient::Operation;

// Scripted for a plain copy or move, this error makes the run ask its replace question instead of
// adding a line to the failure message.
std::exception_ptr conflict(const char *name)
{
    return std::make_exception_ptr(ItemConflict(QString::fromUtf8(name)));
}

// The counterpart of conflict(): the run asks nothing, notes the text after the item's path and
// goes on with the next item.
std::exception_ptr diskError(const char *message)
{
    return std::make_exception_ptr(DiskActionError(QString::fromUtf8(message)));
}

// Keeps the order of the calls, so comparing the result with a list also proves the order in which
// items were tried.
QStringList sourcePaths(const QList<ScriptedDiskClient::Call> &calls)
{
    QStringList paths;
    for (const auto &call : calls)
        paths.append(call.source.path());
    return paths;
}

// A window whose left panel lists /src/ with the files a1 ... a5 and whose right panel lists
// /dest/. Every disk call is scripted; the replace question comes without the usual pause
// unless a test holds it.
class PipelineTest : public testing::Test
{
protected:
    // Also called again by table tests, for a fresh window over a fresh disk per case.
    void SetUp() override
    {
        // A new scripted disk drops the recorded calls, scripted failures and holds of an earlier
        // case. The client has to be taken from it after this assignment.
        m_disk = ScriptedDiskClient();
        m_dependencies->diskClient = m_disk.client();
        // Set after the client is assigned, because that assignment replaces the whole set of disk
        // functions, this one included.
        m_dependencies->diskClient.builtInFolders = [] { return QList<BuiltInFolder>{}; };
        bootstrapDatabase(*m_dependencies);
        // The listings must be scripted before the reloads at the end of the set-up ask for them.
        m_disk.setListing(folder("/src/"), snapshot(entries({"a1", "a2", "a3", "a4", "a5"})));
        m_disk.setListing(folder("/dest/"), snapshot(entries({"a2"})));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
        m_window = std::make_unique<VarnelViewModel>();
        // Answers at once, so a conflict leads to its question without real waiting.
        m_window->setReplacePause([](std::chrono::milliseconds,
                                     std::stop_token) -> QCoro::Task<bool> { co_return true; });
        // These two loads are already counted when a test begins. Tests therefore compare load
        // counts as differences from a value taken later.
        await(m_window->left().reload(Anchor::top(), folder("/src/")));
        await(m_window->right().reload(Anchor::top(), folder("/dest/")));
    }

    [[nodiscard]] static PendingFileAction action(Kind kind,
                                                  std::initializer_list<const char *> names)
    {
        // Trash has no destination; copy and move go to /dest/, the folder of the right panel.
        PendingFileAction action{
            kind, {}, kind == Kind::trash ? std::nullopt : std::optional(fileURL("/dest/"))};
        for (const char *name : names)
            action.sources.append(fileURL("/src/").appending(QString::fromUtf8(name)));
        return action;
    }

    // Starts the action and answers each replace question, in turn, with the given choices.
    void run(const PendingFileAction &action, QList<ReplacementChoice> answers = {})
    {
        // A QCoro task starts running as soon as it is called, so the question may already be open
        // before the spy below exists. That is why the loop looks at the property first and waits
        // for the signal only when it is still empty.
        QCoro::Task<> running = m_window->performFileAction(action);
        QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
        for (const ReplacementChoice choice : answers) {
            while (!m_window->replaceExistingPrompt())
                ASSERT_TRUE(prompts.wait()) << "no replace question came";
            // Copied before answering, because the answer closes the question. The loop depends on
            // that closing too: otherwise its next turn would take the same question for a new
            // one.
            m_askedPrompts.append(*m_window->replaceExistingPrompt());
            m_window->finishReplacement(choice);
        }
        await(std::move(running));
        // Catches a test that gave too few answers or expected no question at all.
        EXPECT_FALSE(m_window->replaceExistingPrompt()) << "an unexpected question is open";
        EXPECT_FALSE(m_window->isPerformingFileAction());
    }

    // Counts every load since the last set-up, for both panels together.
    [[nodiscard]] qsizetype loadCount() const { return m_disk.calls(Operation::load).size(); }

    // Declared first so that it is destroyed last: members go in reverse order, and the window
    // must go before the disk and the dependencies it was built on.
    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    std::unique_ptr<VarnelViewModel> m_window;
    // Filled by run() and not emptied by SetUp(), so a table test has to clear it between its
    // cases.
    QList<ReplaceExistingPrompt> m_askedPrompts;
};

// Each row fixes one way through the walk: which items are tried plainly, which are then replaced,
// and how often the user is asked.
TEST_F(PipelineTest, ReplaceAnswersDecideWhatIsReplacedAndWhereTheWalkEnds)
{
    struct Case
    {
        const char *name;
        Kind kind;
        std::initializer_list<const char *> sources;
        std::initializer_list<const char *> conflicts;
        // The length is also the expected number of questions.
        QList<ReplacementChoice> answers;
        QStringList plain;     // sources tried without replacing
        QStringList replacing; // sources replaced
        // Depends on the number of sources, not of conflicts: five sources with a single conflict
        // still offer it, one source does not.
        bool offersReplaceAll;
    };
    using C = ReplacementChoice;
    // In the Cancel row a1 is copied, a2 conflicts and a3 to a5 are never tried. In the Replace
    // All row every item is still tried plainly first and replaced only after its own conflict,
    // which gives three plain calls, three replacing calls and one question.
    const Case cases[] = {
        {"one source, Stop", Kind::copy, {"a2"}, {"a2"}, {C::cancel}, {u"/src/a2"_s}, {}, false},
        {"five, the second conflicts, Cancel",
         Kind::copy,
         {"a1", "a2", "a3", "a4", "a5"},
         {"a2"},
         {C::cancel},
         {u"/src/a1"_s, u"/src/a2"_s},
         {},
         true},
        {"three conflicts, Replace All once",
         Kind::copy,
         {"a1", "a2", "a3"},
         {"a1", "a2", "a3"},
         {C::replaceAll},
         {u"/src/a1"_s, u"/src/a2"_s, u"/src/a3"_s},
         {u"/src/a1"_s, u"/src/a2"_s, u"/src/a3"_s},
         true},
        {"Replace, then a later conflict asks again",
         Kind::move,
         {"a1", "a2", "a3"},
         {"a1", "a3"},
         {C::replace, C::replace},
         {u"/src/a1"_s, u"/src/a2"_s, u"/src/a3"_s},
         {u"/src/a1"_s, u"/src/a3"_s},
         true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The framework runs the set-up once per test, so each further row needs its own call to
        // start with an empty call record.
        SetUp();
        m_askedPrompts.clear();
        const Operation plain = test.kind == Kind::copy ? Operation::copy : Operation::move;
        // The replacing variants are separate disk operations. A failure scripted for the plain
        // one does not touch them, so a replacement succeeds.
        const Operation replacing =
            test.kind == Kind::copy ? Operation::copyReplacing : Operation::moveReplacing;
        for (const char *name : test.conflicts)
            m_disk.setFailure(plain, fileURL("/src/").appending(QString::fromUtf8(name)),
                              conflict(name));
        // Taken after the set-up, whose own two loads must not count.
        const qsizetype loadsBefore = loadCount();
        run(action(test.kind, test.sources), test.answers);

        EXPECT_EQ(sourcePaths(m_disk.calls(plain)), test.plain);
        EXPECT_EQ(sourcePaths(m_disk.calls(replacing)), test.replacing);
        // Stops here on a wrong count, since the loop below would pass without checking anything
        // if no question had been recorded.
        ASSERT_EQ(m_askedPrompts.size(), test.answers.size());
        for (const ReplaceExistingPrompt &prompt : std::as_const(m_askedPrompts)) {
            EXPECT_EQ(prompt.offersReplaceAll, test.offersReplaceAll);
            EXPECT_EQ(prompt.verb,
                      test.kind == Kind::move ? ReplacementVerb::moving : ReplacementVerb::copying);
        }
        // This holds for the cancelled rows too: once the walk has begun, items may have changed
        // on either side.
        EXPECT_EQ(loadCount() - loadsBefore, 2) << "both panels reload after every walk";
        EXPECT_FALSE(m_window->fileActionFailure());
        EXPECT_FALSE(m_window->replaceAllRemaining());
    }
}

// Each run asks at a1 and replaces a2 without asking, so two runs make two questions and four
// replacing copies. If the choice outlived its action, the second run would open no question and
// its wait would time out.
TEST_F(PipelineTest, ReplaceAllIsForgottenByTheNextAction)
{
    // A scripted failure stays in force for later calls, so the second run meets the same two
    // conflicts.
    m_disk.setFailure(Operation::copy, fileURL("/src/a1"), conflict("a1"));
    m_disk.setFailure(Operation::copy, fileURL("/src/a2"), conflict("a2"));
    run(action(Kind::copy, {"a1", "a2"}), {ReplacementChoice::replaceAll});
    run(action(Kind::copy, {"a1", "a2"}), {ReplacementChoice::replaceAll});
    EXPECT_EQ(m_askedPrompts.size(), 2);
    EXPECT_EQ(m_disk.calls(Operation::copyReplacing).size(), 4);
}

// Closing the question without an answer counts as Cancel: a1 is not replaced and a2 is never
// tried.
TEST_F(PipelineTest, DismissedQuestionEndsTheRunAndASecondAnswerDoesNothing)
{
    m_disk.setFailure(Operation::copy, fileURL("/src/a1"), conflict("a1"));
    QCoro::Task<> running = m_window->performFileAction(action(Kind::copy, {"a1", "a2"}));
    QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
    while (!m_window->replaceExistingPrompt())
        ASSERT_TRUE(prompts.wait());
    // Escape or the window manager closes the alert: only the property is cleared.
    m_window->setReplaceExistingPrompt(std::nullopt);
    // Comes after the question is gone but before the run is awaited. If it were still accepted,
    // the disk would record a replacing copy of a1.
    m_window->finishReplacement(ReplacementChoice::replace);
    await(std::move(running));
    EXPECT_TRUE(m_disk.calls(Operation::copyReplacing).isEmpty());
    EXPECT_EQ(sourcePaths(m_disk.calls(Operation::copy)), QStringList{u"/src/a1"_s});
    EXPECT_FALSE(m_window->isPerformingFileAction());
}

// Only a1 and a3 fail, yet all three items are tried. The message has one line per failed item, in
// the order of the walk.
TEST_F(PipelineTest, FailuresAreCollectedAndTheWalkGoesOn)
{
    m_disk.setFailure(Operation::copy, fileURL("/src/a1"), diskError("Permission denied"));
    m_disk.setFailure(Operation::copy, fileURL("/src/a3"), diskError("No space left on device"));
    run(action(Kind::copy, {"a1", "a2", "a3"}));
    EXPECT_EQ(m_disk.calls(Operation::copy).size(), 3);
    ASSERT_TRUE(m_window->fileActionFailure());
    EXPECT_EQ(m_window->fileActionFailure()->title, u"Copy failed"_s);
    EXPECT_EQ(m_window->fileActionFailure()->message,
              u"/src/a1: Permission denied\n/src/a3: No space left on device"_s);

    PendingFileAction nowhere = action(Kind::move, {"a1"});
    // Without a destination the move still ends in an ordinary failure line for its item, not in
    // an exception.
    nowhere.destinationDirectory.reset();
    // Clears the copy's failure, so the message checked below can only come from the second run.
    m_window->setFileActionFailure(std::nullopt);
    run(nowhere);
    EXPECT_EQ(m_window->fileActionFailure()->message,
              u"/src/a1: The destination folder is missing."_s);
}

// Ten lines are shown in full. With 11 lines the text is the first ten plus "and 1 more.", with 12
// it ends in "and 2 more."; exactly ten get no extra line.
TEST(PipelineMessages, FailureMessageShowsTenLinesAndCountsTheRest)
{
    QStringList lines;
    for (int index = 1; index <= 12; ++index)
        lines.append(u"/x/%1: failed"_s.arg(index));
    const QString ten = lines.first(10).join(u'\n');
    EXPECT_EQ(VarnelViewModel::failureMessage(lines.first(10)), ten);
    EXPECT_EQ(VarnelViewModel::failureMessage(lines.first(11)), ten + u"\nand 1 more."_s);
    EXPECT_EQ(VarnelViewModel::failureMessage(lines), ten + u"\nand 2 more."_s);
}

// Failure lines are joined with line feeds, so a line feed inside a name would look like a second
// failure. It is shown as the visible symbol U+240A instead.
TEST_F(PipelineTest, FailureLineShowsControlCharactersOfTheName)
{
    const FileURL odd = FileURL::fromPath(u"/src/two\nlines"_s);
    m_disk.setFailure(Operation::trash, odd, diskError("Operation not permitted"));
    run(PendingFileAction{Kind::trash, {odd}, std::nullopt});
    EXPECT_EQ(m_window->fileActionFailure()->message,
              u"/src/two\u240Alines: Operation not permitted"_s);
    EXPECT_EQ(m_window->fileActionFailure()->title, u"Delete failed"_s);
}

// Acting on a folder already covers what is inside it, so nested items and repeats are dropped.
// The survivors keep their given order and spelling.
TEST(PipelineMessages, OutermostItemsDropRepeatsAndNestedItems)
{
    struct Case
    {
        QStringList given, kept;
    };
    // "/" does not swallow "/a", and "/a/A" is no parent of "/a/AB", which only shares its first
    // letters. "/a/b/../c" is compared as "/a/c" and so covers "/a/c/d", but is returned as it was
    // written. In the last row "!" sorts before "/", which puts "/a!b" between "/a" and "/a/x" in
    // a plain string sort; "/a/x" must be dropped all the same.
    const Case cases[] = {
        {{u"/a/f"_s, u"/a/f/x.txt"_s, u"/a/f/"_s}, {u"/a/f"_s}},
        {{u"/"_s, u"/a"_s}, {u"/"_s, u"/a"_s}},
        {{u"/a/A"_s, u"/a/AB"_s}, {u"/a/A"_s, u"/a/AB"_s}},
        {{u"/a/"_s, u"/a"_s}, {u"/a/"_s}},
        {{u"/a/b/../c"_s, u"/a/c/d"_s}, {u"/a/b/../c"_s}},
        {{u"/a!b"_s, u"/a"_s, u"/a/x"_s}, {u"/a!b"_s, u"/a"_s}},
    };
    for (const Case &test : cases) {
        QList<FileURL> urls;
        for (const QString &path : test.given)
            urls.append(FileURL::fromPath(path));
        QStringList kept;
        for (const FileURL &url : VarnelViewModel::outermostItems(urls))
            kept.append(url.path());
        EXPECT_EQ(kept, test.kept) << test.given.join(u", ").toStdString();
    }
}

// A move within one volume is neither counted nor shown in the sheet. Once a3 is on another volume
// only a3 is counted, although all three items are moved. A copy counts all its sources.
TEST_F(PipelineTest, CountingAndTheSheetOnlyWhereItemsCrossVolumes)
{
    QSignalSpy sheet(m_window.get(), &VarnelViewModel::isTransferSheetPresentedChanged);
    run(action(Kind::move, {"a1", "a3", "a4"}));
    EXPECT_TRUE(m_disk.calls(Operation::measureCopy).isEmpty());
    EXPECT_EQ(sheet.size(), 0);
    EXPECT_EQ(m_disk.calls(Operation::move).size(), 3);

    m_disk.setOtherVolumeSources({fileURL("/src/a3")});
    run(action(Kind::move, {"a1", "a3", "a4"}));
    // Has to stop on a wrong count, because first() on the next line needs a recorded call.
    ASSERT_EQ(m_disk.calls(Operation::measureCopy).size(), 1);
    EXPECT_EQ(m_disk.calls(Operation::measureCopy).first().sources,
              QList<FileURL>{fileURL("/src/a3")});
    EXPECT_EQ(sheet.size(), 2) << "shown, then closed by the reset";

    run(action(Kind::copy, {"a1", "a3"}));
    // The last call is the copy's; the first one still belongs to the move before it.
    EXPECT_EQ(m_disk.calls(Operation::measureCopy).last().sources.size(), 2);
}

// Follows a trash action that starts from marks in a disk usage report. The loads are held so the
// test can look at the report at the moment when the trashing is over but the panels have not been
// refreshed.
TEST_F(PipelineTest, TrashNeedsNoSheetAndUpdatesTheReportBeforeTheReloads)
{
    QSignalSpy sheet(m_window.get(), &VarnelViewModel::isTransferSheetPresentedChanged);
    QStringList statuses;
    QObject::connect(m_window.get(), &VarnelViewModel::fileActionStatusChanged, m_window.get(),
                     [&] { statuses.append(m_window->fileActionStatus().value_or(u"(none)"_s)); });
    auto report =
        measuredReport("/src", {reportItem("/src/a1", false, 10), reportItem("/src/a2", false, 20),
                                reportItem("/src/a3", false, 30)});
    m_window->left().setDiskSpace(report);
    // Largest first: a3, a2, a1.
    report->setCursorID(u"/src/a3"_s);
    // Each press marks the row under the cursor and steps down, so two presses from a3 mark a3 and
    // a2.
    report->spaceKeyPressed();
    report->spaceKeyPressed();
    m_window->beginFileAction(Kind::trash);
    ASSERT_TRUE(m_window->pendingFileAction());
    EXPECT_EQ(m_window->pendingFileAction()->message(), u"Move 2 items to the Trash?"_s);

    // The report has lost the items by the time the panels reload.
    qsizetype itemsAtReload = -1;
    // Set only now, after the loads of the set-up, so that just the two reloads of this action
    // stop.
    m_disk.hold(Operation::load, true);
    QCoro::Task<> confirmed = m_window->confirmPendingFileAction();
    EXPECT_FALSE(m_window->pendingFileAction());
    // Both reloads have started, which means that the trash calls before them are finished.
    ASSERT_EQ(m_disk.heldCount(), 2);
    // Three items less the two trashed ones leaves a1.
    itemsAtReload = report->items().size();
    // The later load is released first, so index 0 still names the earlier one.
    m_disk.release(1);
    m_disk.release(0);
    await(std::move(confirmed));
    EXPECT_EQ(itemsAtReload, 1);
    EXPECT_EQ(sourcePaths(m_disk.calls(Operation::trash)),
              (QStringList{u"/src/a3"_s, u"/src/a2"_s}));
    EXPECT_EQ(sheet.size(), 0);
    // The status is set once and cleared once; it does not change per item.
    EXPECT_EQ(statuses, (QStringList{u"Moving to Trash…"_s, u"(none)"_s}));
}

// Cancelling before the first item is copied leaves both folders as they were, so nothing is
// reloaded and nothing is reported.
TEST_F(PipelineTest, CancelInTheSheetWhileCountingCopiesAndReloadsNothing)
{
    m_disk.hold(Operation::measureCopy, true);
    const qsizetype loadsBefore = loadCount();
    QCoro::Task<> running = m_window->performFileAction(action(Kind::copy, {"a1", "a2"}));
    ASSERT_EQ(m_disk.heldCount(), 1);
    EXPECT_TRUE(m_window->isTransferSheetPresented());
    ASSERT_TRUE(m_window->transferProgress());
    EXPECT_EQ(m_window->transferProgress()->phase, TransferProgress::Phase::counting);
    m_window->cancelTransfer();
    // The count ends normally although Cancel was pressed, so the run has to notice the cancel by
    // itself before it begins to copy.
    m_disk.release(0);
    await(std::move(running));
    EXPECT_TRUE(m_disk.calls(Operation::copy).isEmpty());
    EXPECT_EQ(loadCount(), loadsBefore);
    EXPECT_FALSE(m_window->fileActionFailure());
    EXPECT_FALSE(m_window->isTransferSheetPresented());
    EXPECT_FALSE(m_window->transferProgress());
    // The session, the progress and the sheet must all be gone, or the next action would start
    // with leftovers.
    EXPECT_EQ(m_window->transferSession(), nullptr);
}

// Here the caller stops the run through its own token instead of the sheet. The outcome is the
// same: no copy, no reload, no message.
TEST_F(PipelineTest, StopTokenWhileCountingEndsSilently)
{
    m_disk.hold(Operation::measureCopy, true);
    std::stop_source stop;
    const qsizetype loadsBefore = loadCount();
    QCoro::Task<> running = m_window->performFileAction(action(Kind::copy, {"a1"}), std::nullopt,
                                                        std::nullopt, stop.get_token());
    ASSERT_EQ(m_disk.heldCount(), 1);
    stop.request_stop();
    // The request must reach the token that the running disk call holds, or a long count could not
    // be interrupted.
    EXPECT_TRUE(m_disk.heldStopToken(0).stop_requested());
    // Ends the held call the way an interrupted one ends, with an exception that must not show up
    // as a failure.
    m_disk.fail(0, std::make_exception_ptr(OperationCancelled()));
    await(std::move(running));
    EXPECT_TRUE(m_disk.calls(Operation::copy).isEmpty());
    EXPECT_EQ(loadCount(), loadsBefore);
    EXPECT_FALSE(m_window->fileActionFailure());
}

// A cancel in the middle of the walk still reports what failed before it and reloads both panels.
// The cancelled item a2 gets no line of its own, and a3 is never tried.
TEST_F(PipelineTest, CancelWhileTheSecondItemCopiesReportsTheFirstFailure)
{
    m_disk.setFailure(Operation::copy, fileURL("/src/a1"), diskError("Input/output error"));
    m_disk.hold(Operation::copy, true);
    const qsizetype loadsBefore = loadCount();
    QCoro::Task<> running = m_window->performFileAction(action(Kind::copy, {"a1", "a2", "a3"}));
    ASSERT_EQ(m_disk.heldCount(), 1);
    // Lets the first copy run into its scripted error; the walk then goes on to a2, which is held
    // in turn.
    m_disk.release(0);
    QSignalSpy progress(m_window.get(), &VarnelViewModel::transferProgressChanged);
    // Spins the event loop until a2 is held. The second half of the condition accepts a wait that
    // timed out although the copy has arrived meanwhile.
    while (m_disk.heldCount() == 0)
        ASSERT_TRUE(progress.wait(1000) || m_disk.heldCount() > 0);
    m_window->cancelTransfer();
    m_disk.fail(0, std::make_exception_ptr(TransferCancelled()));
    await(std::move(running));
    EXPECT_EQ(m_disk.calls(Operation::copy).size(), 2);
    EXPECT_EQ(loadCount() - loadsBefore, 2);
    ASSERT_TRUE(m_window->fileActionFailure());
    EXPECT_EQ(m_window->fileActionFailure()->message, u"/src/a1: Input/output error"_s);
}

// The pause reports that it ran to its end, so the run has to look for the cancel again before it
// opens the question. One copy call means that a3 was not tried after the conflict of a2.
TEST_F(PipelineTest, CancelDuringThePauseAsksNothing)
{
    m_disk.setFailure(Operation::copy, fileURL("/src/a2"), conflict("a2"));
    std::shared_ptr<TransferSession> session;
    m_window->setReplacePause([&](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<bool> {
        // The user presses Cancel in the sheet while the run waits before asking.
        m_window->cancelTransfer();
        co_return true;
    });
    // Passes no answers; run() itself fails if a question is left open.
    run(action(Kind::copy, {"a2", "a3"}));
    EXPECT_TRUE(m_askedPrompts.isEmpty());
    EXPECT_TRUE(m_disk.calls(Operation::copyReplacing).isEmpty());
    EXPECT_EQ(m_disk.calls(Operation::copy).size(), 1);
}

// The coroutine can outlive its window. Both halves destroy the window at a point where the run is
// suspended and check that it does not go on afterwards.
TEST_F(PipelineTest, DestroyedWhileAnItemOrTheQuestionIsHeld)
{
    m_disk.hold(Operation::copy, true);
    QCoro::Task<> held = m_window->performFileAction(action(Kind::copy, {"a1", "a2"}));
    ASSERT_EQ(m_disk.heldCount(), 1);
    // A copy of the token, taken while the call is held, so it can be asked after the window is
    // gone.
    const std::stop_token stop = m_disk.heldStopToken(0);
    const qsizetype loadsBefore = loadCount();
    m_window.reset();
    EXPECT_TRUE(stop.stop_requested());
    // The disk call ends only after the window was destroyed; the resumed run must neither copy a2
    // nor reload a panel.
    m_disk.fail(0, std::make_exception_ptr(OperationCancelled()));
    QCoreApplication::processEvents();
    EXPECT_EQ(loadCount(), loadsBefore);

    // Brings a new window and a new disk for the second half, in which the open question is what
    // the run waits for.
    SetUp();
    m_disk.setFailure(Operation::copy, fileURL("/src/a2"), conflict("a2"));
    QCoro::Task<> asking = m_window->performFileAction(action(Kind::copy, {"a2"}));
    QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
    while (!m_window->replaceExistingPrompt())
        ASSERT_TRUE(prompts.wait());
    const qsizetype loadsThen = loadCount();
    m_window.reset();
    // Two rounds, so that work queued during the first one has run as well before the counts are
    // compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(loadCount(), loadsThen);
    EXPECT_TRUE(m_disk.calls(Operation::copyReplacing).isEmpty());
}

// An action is offered for confirmation only if it has items and a folder to go to.
TEST_F(PipelineTest, BeginFileActionAsksOnlyWhatCanRun)
{
    m_window->beginFileAction(Kind::copy);
    ASSERT_TRUE(m_window->pendingFileAction());
    EXPECT_EQ(m_window->pendingFileAction()->message(), u"Copy \"a1\" to \"/dest\"?"_s);

    m_window->setPendingFileAction(std::nullopt);
    // Marked in the order a2, a4, a3, but the sources come out in the order of the listing: a2,
    // a3, a4.
    m_window->left().setSelectedIDs({u"a2"_s, u"a4"_s, u"a3"_s});
    m_window->beginFileAction(Kind::move);
    EXPECT_EQ(m_window->pendingFileAction()->sources,
              (QList<FileURL>{fileURL("/src/a2"), fileURL("/src/a3"), fileURL("/src/a4")}));
    EXPECT_EQ(m_window->pendingFileAction()->message(), u"Move 3 items to \"/dest\"?"_s);

    // The old question has to go first, or the check at the end would find it still there.
    m_window->setPendingFileAction(std::nullopt);
    // The volume list is no folder that could take a copy, so no question may open.
    await(m_window->right().reload(Anchor::top(), PanelLocation::volumes()));
    m_window->beginFileAction(Kind::copy);
    EXPECT_FALSE(m_window->pendingFileAction());
}

// Runs the confirmed action on the real disk. The folder "a" exists on both sides with different
// files, which shows whether a replacement swaps the folder or merges into it; b.txt has no
// counterpart and raises no question.
TEST(PipelineLive, ReplacedCopyEqualsItsSourceAndAMoveFromAnotherVolumeIsCounted)
{
    ScopedDependencies dependencies(Dependencies::test());
    dependencies->diskClient = DiskClient::live();
    bootstrapDatabase(*dependencies);
    TestTree tree({"src/a/one.txt", "src/a/deep/two.txt", "src/b.txt", "dst/a/old.txt"});
    tree.write("src/a/one.txt", "new contents");
    tree.write("dst/a/old.txt", "old contents");

    VarnelViewModel window;
    window.setReplacePause(
        [](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<bool> { co_return true; });
    await(window.left().reload(Anchor::top(), PanelLocation::directory(tree.url("src/"))));
    await(window.right().reload(Anchor::top(), PanelLocation::directory(tree.url("dst/"))));
    window.left().setSelectedIDs({u"a"_s, u"b.txt"_s});
    window.beginFileAction(PendingFileAction::Kind::copy);
    ASSERT_TRUE(window.pendingFileAction());
    QCoro::Task<> running = window.confirmPendingFileAction();
    QSignalSpy prompts(&window, &VarnelViewModel::replaceExistingPromptChanged);
    while (!window.replaceExistingPrompt())
        ASSERT_TRUE(prompts.wait());
    EXPECT_EQ(window.replaceExistingPrompt()->name, u"a"_s);
    window.finishReplacement(ReplacementChoice::replace);
    await(std::move(running));
    EXPECT_FALSE(window.fileActionFailure());
    // The old folder was replaced as a whole: its old file is gone.
    EXPECT_EQ(commandOutput("diff -r '" + tree.path("src").toStdString() + "' '" +
                            tree.path("dst").toStdString() + "' && echo same"),
              "same\n");

    // A move from another volume is counted and shown in the sheet.
    TestTree shm({"x.txt"}, "/dev/shm");
    // The test needs /dev/shm to be a different file system from the one that holds the first
    // tree; otherwise the move would be a plain rename without the sheet.
    shm.write("x.txt", "on another volume");
    await(window.left().reload(Anchor::top(), PanelLocation::directory(shm.url(""))));
    QSignalSpy sheet(&window, &VarnelViewModel::isTransferSheetPresentedChanged);
    await(window.performFileAction(
        PendingFileAction{PendingFileAction::Kind::move, {shm.url("x.txt")}, tree.url("dst/")}));
    // One change for showing the sheet and one for closing it.
    EXPECT_EQ(sheet.size(), 2);
    EXPECT_FALSE(pathExists(shm.path("x.txt")));
    EXPECT_EQ(readFile(tree.path("dst/x.txt")), QByteArray("on another volume"));
}

// On the real disk a copy or move goes in runs of items; a conflict or a failure in the middle of
// a run stops it at that very item, and the walk goes on after it.
TEST(PipelineLive, ConflictsAndFailuresInsideARunStopItAtTheirItem)
{
    struct Case
    {
        const char *name;
        Kind kind;
        QList<ReplacementChoice> answers;
        // The names in the questions, in the order in which they were asked.
        QStringList asked;
        // The contents of dst/f1 ... dst/f5 afterwards, empty for no file.
        QList<QByteArray> destination;
        // Checked on f5, the last item: a copy leaves it in place, a complete move takes it away.
        bool sourcesLeft;
    };
    using C = ReplacementChoice;
    // f3 keeps its old contents even when everything is replaced, because its source is a link to
    // that very file and is refused.
    const QList<QByteArray> replacedAll = {"new1", "new2", "old3", "new4", "new5"};
    // f2 and f4 exist on both sides, so answering Replace takes two questions while Replace All
    // takes one. With Stop at f2 only f1 has arrived: f2 to f4 are still the old files and f5 does
    // not exist.
    const Case cases[] = {
        {"copy, Replace twice",
         Kind::copy,
         {C::replace, C::replace},
         {u"f2"_s, u"f4"_s},
         replacedAll,
         true},
        {"copy, Replace All at the first",
         Kind::copy,
         {C::replaceAll},
         {u"f2"_s},
         replacedAll,
         true},
        {"copy, Stop at the first",
         Kind::copy,
         {C::cancel},
         {u"f2"_s},
         {"new1", "old2", "old3", "old4", ""},
         true},
        {"move, Replace All at the first",
         Kind::move,
         {C::replaceAll},
         {u"f2"_s},
         replacedAll,
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScopedDependencies dependencies(Dependencies::test());
        dependencies->diskClient = DiskClient::live();
        bootstrapDatabase(*dependencies);
        TestTree tree({"src/", "dst/"});
        // Drops the "f" of the name and keeps the digit, so src/f1 contains "new1".
        for (const char *name : {"f1", "f2", "f4", "f5"})
            tree.write((std::string("src/") + name).c_str(),
                       QByteArray("new") + QByteArray(name).mid(1));
        // f3 is written here but not in src/, where a link takes its place.
        for (const char *name : {"f2", "f3", "f4"})
            tree.write((std::string("dst/") + name).c_str(),
                       QByteArray("old") + QByteArray(name).mid(1));
        // A link to the very item it would replace: refused without a question.
        ASSERT_EQ(::symlink(tree.path("dst/f3").constData(), tree.path("src/f3").constData()), 0);

        VarnelViewModel window;
        window.setReplacePause([](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<bool> {
            co_return true;
        });
        await(window.left().reload(Anchor::top(), PanelLocation::directory(tree.url("src/"))));
        await(window.right().reload(Anchor::top(), PanelLocation::directory(tree.url("dst/"))));
        PendingFileAction action{test.kind, {}, tree.url("dst/")};
        for (const char *name : {"f1", "f2", "f3", "f4", "f5"})
            action.sources.append(tree.url("src/").appending(QString::fromUtf8(name)));

        QCoro::Task<> running = window.performFileAction(action);
        QSignalSpy prompts(&window, &VarnelViewModel::replaceExistingPromptChanged);
        QStringList asked;
        // The same question loop as in PipelineTest::run(), written out because this window
        // belongs to no fixture.
        for (const ReplacementChoice choice : test.answers) {
            while (!window.replaceExistingPrompt())
                ASSERT_TRUE(prompts.wait()) << "no replace question came";
            asked.append(window.replaceExistingPrompt()->name);
            window.finishReplacement(choice);
        }
        await(std::move(running));
        EXPECT_FALSE(window.replaceExistingPrompt()) << "an unexpected question is open";
        EXPECT_EQ(asked, test.asked);

        for (qsizetype index = 0; index < test.destination.size(); ++index) {
            // Index 0 stands for dst/f1.
            const std::string name = "dst/f" + std::to_string(index + 1);
            SCOPED_TRACE(name);
            const QByteArray &expected = test.destination.at(index);
            if (expected.isEmpty())
                EXPECT_FALSE(pathExists(tree.path(name.c_str())));
            else
                EXPECT_EQ(readFile(tree.path(name.c_str())), expected);
        }
        EXPECT_EQ(pathExists(tree.path("src/f5")), test.sourcesLeft);
        // Holds for the move too: the refused link stays where it was.
        EXPECT_TRUE(pathExists(tree.path("src/f3")));
        // Cancel ends the walk at f2, before f3 could fail, so there is nothing to report.
        if (test.answers.last() == C::cancel) {
            EXPECT_FALSE(window.fileActionFailure());
        } else {
            ASSERT_TRUE(window.fileActionFailure());
            // No line feed means exactly one failure line, the one for f3.
            EXPECT_EQ(window.fileActionFailure()->message.count(u'\n'), 0);
            EXPECT_TRUE(window.fileActionFailure()->message.contains(u"f3: "_s));
        }
    }
}

} // namespace
} // namespace Bifold::Testing
