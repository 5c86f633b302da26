/*
 * Tests the model of a two-panel window, from the wording of its prompts to the signals it sends.
 * Most cases share a fixture that first puts a scripted disk, a test database and in-memory
 * defaults into the dependencies and only then builds a window, whose panels load from that disk.
 * The Full Disk Access cases drive the window's task() through a probe that answers at once or
 * waits for a signal the test emits. Cases that count derived signals run the event loop first,
 * because those signals come later than the writes that cause them.
 */
#include "Bifold/ViewModel/VarnelViewModel.h"

#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Support/DisplayText.h"
#include "Bifold/Support/StoppablePause.h"
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "PanelTestSupport.h"
#include "Spotlight/SpotlightViewModel.h"

#include <QCoroSignal>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

// Answers the Full Disk Access probe when the test says so.
class ProbeGate : public QObject
{
    Q_OBJECT

public:
    // Raised before the probe answers or waits, so a test can tell a pending probe from one that
    // never started.
    int calls = 0;
    // The token of the latest probe. It shares its state with the stop source, so a copy can still
    // be asked after the window is gone.
    std::stop_token lastStop;

Q_SIGNALS:
    // Whether the probe grants access.
    void answered(bool);
};

// A window model over a scripted disk (home listed with one file and one folder), a fresh test
// database and shared in-memory user defaults. The probe answers `probeAnswer`, or waits for the
// gate while it is empty.
class WindowFixture : public testing::Test
{
protected:
    // Fills in the dependencies before a test builds its window. The listings are set on the same
    // m_disk whose client was handed out above, so they count for that client although they come
    // later.
    void SetUp() override
    {
        m_dependencies->diskClient = m_disk.client();
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        // The captured this lives in the function object, not in the coroutine, so the object the
        // probe was called through must outlive a waiting probe.
        m_dependencies->diskClient.hasFullDiskAccess =
            [this](std::stop_token stop) -> QCoro::Task<bool> {
            ++m_gate.calls;
            m_gate.lastStop = stop;
            if (m_probeAnswer)
                co_return *m_probeAnswer;
            // Resumes with the argument of the signal. A stop request does not end this wait, so a
            // test that stops a probe still has to emit answered() for it to finish.
            const auto granted = co_await qCoro(&m_gate, &ProbeGate::answered);
            co_return granted;
        };
        bootstrapDatabase(*m_dependencies);
        m_disk.setListing(folder("/home/u/"), snapshot(entries({"a.txt", "sub/"}), u"/"_s));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
    }

    // Returns once both panels have finished loading /home/u/, one after the other, so tests start
    // from known rows. It does not run task(), so no probe has been made yet.
    [[nodiscard]] std::unique_ptr<VarnelViewModel> makeWindow()
    {
        auto window = std::make_unique<VarnelViewModel>();
        await(window->left().reload(Anchor::top(), folder("/home/u/")));
        await(window->right().reload(Anchor::top(), folder("/home/u/")));
        return window;
    }

    // Empty means that nothing was remembered, which differs from a stored false. It reads the
    // defaults and not the window, so it also works after the window is destroyed.
    [[nodiscard]] std::optional<bool> storedOffer()
    {
        return m_dependencies->userDefaults.boolForKey(u"didOfferFullDiskAccess"_s);
    }

    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    ProbeGate m_gate;
    // Read each time a probe starts, so a test may set it after SetUp() as long as it does so
    // before task().
    std::optional<bool> m_probeAnswer;
};

// Runs the event loop until nothing queued is left to do.
void settleEvents()
{
    // Handling one event may queue another, so a second pass picks up what the first left. Neither
    // pass waits, so a timer that is not yet due is not covered.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Compares whole texts. A single item is named in quotes while several are counted, so three moved
// files read "Move 3 items". A trash action has no destination.
TEST(WindowRecords, MessagesNameTheSubjectAndTheDestination)
{
    using Kind = PendingFileAction::Kind;
    // The trailing slash marks a folder, and the messages drop it: "/home/u/Dest/" is shown as
    // "/home/u/Dest".
    const FileURL dest = fileURL("/home/u/Dest/");
    struct Case
    {
        PendingFileAction action;
        QString message;
    };
    // The last rows hold awkward names. Inner quotes and HTML tags stay as typed, while control
    // characters become visible signs: a newline (U+000A) turns into U+240A and DEL (U+007F) into
    // U+2421.
    const Case cases[] = {
        {{Kind::copy, {fileURL("/home/u/a.txt")}, dest}, u"Copy \"a.txt\" to \"/home/u/Dest\"?"_s},
        {{Kind::move, {fileURL("/a/1"), fileURL("/a/2"), fileURL("/a/3")}, dest},
         u"Move 3 items to \"/home/u/Dest\"?"_s},
        {{Kind::trash, {fileURL("/home/u/a.txt")}, std::nullopt},
         u"Move \"a.txt\" to the Trash?"_s},
        {{Kind::trash, {fileURL("/a/1"), fileURL("/a/2")}, std::nullopt},
         u"Move 2 items to the Trash?"_s},
        {{Kind::copy, {fileURL("/a/say \"hi\".txt")}, dest},
         u"Copy \"say \"hi\".txt\" to \"/home/u/Dest\"?"_s},
        {{Kind::copy, {fileURL("/a/<b>x&y")}, dest}, u"Copy \"<b>x&y\" to \"/home/u/Dest\"?"_s},
        {{Kind::move, {FileURL::fromPath(u"/a/two\nlines"_s)}, FileURL::fromPath(u"/a/b\x7f/"_s)},
         u"Move \"two\u240Alines\" to \"/a/b\u2421\"?"_s},
    };
    for (const Case &test : cases)
        EXPECT_EQ(test.action.message(), test.message);

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ReplaceExistingPrompt{u"a.txt"_s, false, ReplacementVerb::copying}.message()),
              u"An item named \"a.txt\" already exists in this location. Do you want to replace "
              u"it with the one you're copying?"_s);
    EXPECT_EQ((ReplaceExistingPrompt{u"x\ny"_s, true, ReplacementVerb::moving}.message()),
              u"An item named \"x\u240Ay\" already exists in this location. Do you want to "
              u"replace it with the one you're moving?"_s);
}

// The id stands for the kind of prompt alone, so renaming x and renaming y share "rename".
// Equality also looks at the file and tells the two apart.
TEST(WindowRecords, PromptsOfOneCaseShareTheirIdentity)
{
    const NamePrompt first = NamePrompt::rename(fileURL("/a/x"));
    const NamePrompt second = NamePrompt::rename(fileURL("/a/y"));
    EXPECT_EQ(first.id(), u"rename"_s);
    EXPECT_EQ(first.id(), second.id());
    EXPECT_NE(first, second);
    EXPECT_EQ(NamePrompt::moveSelectedToNewFolder(fileURL("/a/"), {}).id(),
              u"moveSelectedToNewFolder"_s);
    EXPECT_EQ(NamePrompt::newFolder().id(), u"newFolder"_s);
    EXPECT_EQ(NamePrompt::newFile().id(), u"newFile"_s);
    EXPECT_EQ(NamePrompt::newFile(), NamePrompt::newFile());
    // A viewer is identified by its file instead, with the space in the path left unescaped.
    EXPECT_EQ(FileViewer{fileURL("/a/b c.txt")}.id(), u"/a/b c.txt"_s);
    // Tab (U+0009) becomes U+2409 and NUL (U+0000) becomes U+2400, which is the code plus 0x2400.
    // The _s literal carries its length, so the NUL does not cut the string short.
    EXPECT_EQ(displayText(u"tab\there\u0000"_s), u"tab\u2409here\u2400"_s);
}

// When the probe refuses, task() presents the offer but stores nothing. Only
// rememberFullDiskAccessOffer() writes the default here, so an offer left unanswered stays open
// for a later window.
TEST_F(WindowFixture, OfferShownWithoutAccessUntilRemembered)
{
    m_probeAnswer = false;
    auto window = makeWindow();
    await(window->task());
    EXPECT_TRUE(window->isFullDiskAccessOfferPresented());
    EXPECT_TRUE(window->isModalPresented());
    EXPECT_FALSE(window->canBeginFileAction());
    EXPECT_EQ(storedOffer(), std::nullopt);

    window->rememberFullDiskAccessOffer();
    EXPECT_FALSE(window->isFullDiskAccessOfferPresented());
    EXPECT_EQ(storedOffer(), true);

    // A later window, such as the next start, does not ask again.
    auto second = makeWindow();
    await(second->task());
    // Still 1, because the remembered value is looked at before probing and the second window
    // never reaches the probe.
    EXPECT_EQ(m_gate.calls, 1);
    EXPECT_FALSE(second->isFullDiskAccessOfferPresented());
}

// A grant settles the question as well: true is stored without the user being asked, and later
// windows then skip the probe.
TEST_F(WindowFixture, GrantedAccessIsRememberedWithoutOffer)
{
    m_probeAnswer = true;
    auto window = makeWindow();
    await(window->task());
    EXPECT_FALSE(window->isFullDiskAccessOfferPresented());
    EXPECT_EQ(storedOffer(), true);
}

// The stop comes while the probe waits, and the answer is then false, which would otherwise bring
// up the offer. The task therefore has to check for a stop again after the wait.
TEST_F(WindowFixture, StoppedProbeStoresAndShowsNothing)
{
    auto window = makeWindow();
    std::stop_source caller;
    QCoro::Task<> running = window->task(caller.get_token());
    // A QCoro task runs at the call until it first has to wait, so the probe must have started by
    // now. Without a waiting probe, the signal below would reach nobody.
    ASSERT_EQ(m_gate.calls, 1);
    caller.request_stop();
    EXPECT_TRUE(m_gate.lastStop.stop_requested());
    Q_EMIT m_gate.answered(false);
    await(std::move(running));
    EXPECT_FALSE(window->isFullDiskAccessOfferPresented());
    EXPECT_EQ(storedOffer(), std::nullopt);
}

// Destroying the window has to stop the probe without any token from the caller. The late answer
// is true because a grant is what would be stored, so an empty default shows that the resumed code
// wrote nothing.
TEST_F(WindowFixture, DestroyedWhileProbingTouchesNothing)
{
    auto window = makeWindow();
    auto running = window->task();
    ASSERT_EQ(m_gate.calls, 1);
    const std::stop_token stop = m_gate.lastStop;
    window.reset();
    EXPECT_TRUE(stop.stop_requested());
    Q_EMIT m_gate.answered(true);
    settleEvents();
    EXPECT_EQ(storedOffer(), std::nullopt);
}

// Each row changes one thing in a fresh window whose left panel is active. Transferring needs a
// real folder on the other side, so a volume list, a search listing or a report there clears
// canTransfer, while deleting and creating folders depend on the active panel and stay possible.
TEST_F(WindowFixture, FlagsFollowTheWindowState)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> arrange;
        bool canBegin, canTransfer, canDelete, canCreateFolder, isModal;
    };
    const Case cases[] = {
        {"both panels on a folder", [](VarnelViewModel &) {}, true, true, true, true, false},
        {"other panel on the volume list",
         [](VarnelViewModel &window) {
             // Awaited, so that the flags are read after the panel has left its folder.
             await(window.right().reload(Anchor::top(), PanelLocation::volumes()));
         },
         true, false, true, true, false},
        {"other panel on a search listing",
         [](VarnelViewModel &window) {
             window.right().showSearchResults(u"*.txt"_s, {searchHit("/home/u/a.txt")});
         },
         true, false, true, true, false},
        {"other panel shows a report",
         [](VarnelViewModel &window) {
             window.right().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/")));
         },
         true, false, true, true, false},
        {"a failure alert",
         [](VarnelViewModel &window) {
             window.setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
         },
         false, false, false, false, true},
        {"only the launcher and the quick view",
         [](VarnelViewModel &window) {
             // These count as modal yet leave every action possible, and the busy row below is the
             // reverse. Neither isModalPresented() nor canBeginFileAction() can be worked out from
             // the other.
             window.setSpotlightPresented(true);
             window.setQuickViewPresented(true);
             window.setStarMenuRequested(true);
         },
         true, true, true, true, true},
        {"busy", [](VarnelViewModel &window) { window.setPerformingFileAction(true); }, false,
         false, false, false, false},
        {"the offer", [](VarnelViewModel &window) { window.setFullDiskAccessOfferPresented(true); },
         false, false, false, false, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        auto window = makeWindow();
        test.arrange(*window);
        EXPECT_EQ(window->canBeginFileAction(), test.canBegin);
        EXPECT_EQ(window->canTransfer(), test.canTransfer);
        EXPECT_EQ(window->canDelete(), test.canDelete);
        EXPECT_EQ(window->canCreateFolder(), test.canCreateFolder);
        EXPECT_EQ(window->isModalPresented(), test.isModal);
    }
}

TEST_F(WindowFixture, MarkedReportItemCanBeDeletedButNotTransferred)
{
    auto window = makeWindow();
    auto report = measuredReport(
        "/home/u", {reportItem("/home/u/sub", true, 4096), reportItem("/home/u/a.txt", false, 10)});
    window->left().setDiskSpace(report);
    // The space key marks the row under the cursor, so the cursor has to be placed first. The
    // ASSERT below makes sure there is a mark before the flags are judged.
    report->setCursorID(u"/home/u/a.txt"_s);
    report->spaceKeyPressed();
    ASSERT_FALSE(report->selectedIDs().isEmpty());
    EXPECT_TRUE(window->canDelete());
    EXPECT_FALSE(window->canTransfer());
    EXPECT_FALSE(window->canCreateFolder());
    EXPECT_FALSE(window->canView());
    EXPECT_FALSE(window->canRename());
}

// The flags follow the row under the active panel's cursor: a.txt can be viewed, renamed and moved
// to a new folder, while the folder sub can only be renamed. The quick view takes the side
// opposite the active panel and has no URL while the cursor is on a folder.
TEST_F(WindowFixture, CursorFlagsAndQuickView)
{
    auto window = makeWindow();
    // The cursor starts on the first row after "..": the file.
    EXPECT_TRUE(window->canView());
    EXPECT_TRUE(window->canRename());
    EXPECT_TRUE(window->canMoveToNewFolder());
    EXPECT_EQ(window->quickViewSide(), std::nullopt);

    window->setQuickViewPresented(true);
    EXPECT_EQ(window->quickViewSide(), PanelSide::right);
    EXPECT_EQ(window->quickViewURL(), fileURL("/home/u/a.txt"));

    window->left().setCursorID(u"sub"_s);
    EXPECT_FALSE(window->canView());
    EXPECT_TRUE(window->canRename());
    EXPECT_FALSE(window->canMoveToNewFolder());
    EXPECT_EQ(window->quickViewURL(), std::nullopt);

    // The right panel has its own cursor, still on a.txt, so a file is shown again although the
    // left cursor rests on sub.
    window->setActiveSide(PanelSide::right);
    EXPECT_EQ(window->quickViewSide(), PanelSide::left);
    EXPECT_EQ(window->quickViewURL(), fileURL("/home/u/a.txt"));
}

// Both panels show the same folder and it is listed twice, so duplicates are kept. A panel on the
// volume list adds no entry.
TEST_F(WindowFixture, OpenDirectoriesListBothPanelsFolders)
{
    auto window = makeWindow();
    EXPECT_EQ(window->openDirectories(),
              (QList<FileURL>{fileURL("/home/u/"), fileURL("/home/u/")}));

    QSignalSpy changed(window.get(), &VarnelViewModel::openDirectoriesChanged);
    await(window->left().reload(Anchor::top(), PanelLocation::volumes()));
    EXPECT_EQ(window->openDirectories(), QList<FileURL>{fileURL("/home/u/")});
    // The list is already new here but its signal is still to come. wait() succeeds only if the
    // signal arrives while it runs, and by default it gives up after five seconds.
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(changed.size(), 1);
}

// A property's own signal is sent inside its setter, and only if the value differs. The derived
// availabilityChanged waits for the event loop and then compares the outcome with the last one.
TEST_F(WindowFixture, WritesNotifyOnlyRealChangesAndDerivedSignalsCoalesce)
{
    auto window = makeWindow();
    QSignalSpy draft(window.get(), &VarnelViewModel::maskDraftChanged);
    QSignalSpy failure(window.get(), &VarnelViewModel::fileActionFailureChanged);
    QSignalSpy spotlight(window.get(), &VarnelViewModel::spotlightChanged);
    QSignalSpy availability(window.get(), &VarnelViewModel::availabilityChanged);
    QSignalSpy quickView(window.get(), &VarnelViewModel::quickViewChanged);

    // Each of these writes repeats the current value: a new window's draft is already "*", the
    // pointer is the same object and no failure is set.
    window->setMaskDraft(u"*"_s);
    window->setSpotlight(window->spotlight());
    window->setFileActionFailure(std::nullopt);
    EXPECT_EQ(draft.size(), 0);
    EXPECT_EQ(spotlight.size(), 0);
    EXPECT_EQ(failure.size(), 0);

    window->setSpotlight(std::make_shared<SpotlightViewModel>());
    EXPECT_EQ(spotlight.size(), 1);

    // A burst of changes in one turn of the event loop: one announcement of the new state.
    window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
    window->setPerformingFileAction(true);
    window->setFileActionStatus(u"Copying…"_s);
    window->left().setCursorID(u"sub"_s);
    EXPECT_EQ(availability.size(), 0);
    settleEvents();
    EXPECT_EQ(availability.size(), 1);
    // The quick view is closed, so moving the cursor to sub changes nothing it would show.
    EXPECT_EQ(quickView.size(), 0);

    // Changes that cancel out within a turn announce nothing.
    window->setPerformingFileAction(false);
    // Back to true, as the burst above left it, so the state at the end of the turn equals the one
    // last announced.
    window->setPerformingFileAction(true);
    settleEvents();
    EXPECT_EQ(availability.size(), 1);
}

// Marks are made on the report object itself, so the window has to watch the report set on its
// panel to keep its own flags right.
TEST_F(WindowFixture, ReportChangesReachAvailability)
{
    auto window = makeWindow();
    auto report = measuredReport("/home/u", {reportItem("/home/u/a.txt", false, 10)});
    window->left().setDiskSpace(report);
    report->setCursorID(std::nullopt);
    // Lets the signals caused by the setup go out before the spy exists, so the one counted below
    // belongs to the select-all.
    settleEvents();
    const bool before = window->canDelete();
    QSignalSpy availability(window.get(), &VarnelViewModel::availabilityChanged);
    report->selectAllKeyPressed();
    settleEvents();
    EXPECT_NE(window->canDelete(), before);
    EXPECT_EQ(availability.size(), 1);
}

// Swaps the scripted probe and the in-memory defaults for the live ones before the window is
// built. The value is read back through a separate UserDefaults::live(), which shows that it
// reached the shared store.
TEST_F(WindowFixture, LiveProbeAndDefaultsRememberAtOnce)
{
    m_dependencies->diskClient.hasFullDiskAccess = DiskClient::live().hasFullDiskAccess;
    m_dependencies->userDefaults = UserDefaults::live();
    auto window = makeWindow();
    await(window->task());
    EXPECT_FALSE(window->isFullDiskAccessOfferPresented());
    EXPECT_EQ(UserDefaults::live().boolForKey(u"didOfferFullDiskAccess"_s), true);

    // Only a Boolean counts: anything else stored under a key reads as absent.
    QSettings(QSettings::IniFormat, QSettings::UserScope, u"bifold"_s, u"bifold"_s)
        .setValue(u"didOfferFullDiskAccess"_s, u"yes"_s);
    // The temporary QSettings writes its change out when it is destroyed at the end of its
    // statement, so the text has already replaced the stored true here.
    EXPECT_EQ(UserDefaults::live().boolForKey(u"didOfferFullDiskAccess"_s), std::nullopt);
}

// The result tells how a pause ended: true after its full time, false when stopped. The pauses of
// one hour would hold up the test if a stop did not cut them short.
TEST(StoppablePause, EndsEarlyWhenStopped)
{
    std::stop_source stop;
    // A zero timer fires only once the event loop runs, so this stop arrives while the first pause
    // is already waiting.
    QTimer::singleShot(0, [&stop] { stop.request_stop(); });
    EXPECT_FALSE(await(pauseFor(std::chrono::hours(1), stop.get_token())));
    EXPECT_TRUE(await(pauseFor(std::chrono::milliseconds(1), {})));
    // The token was stopped earlier and no further request will come, so the pause has to notice
    // this at its start.
    EXPECT_FALSE(await(pauseFor(std::chrono::hours(1), stop.get_token())));
}

} // namespace
} // namespace Bifold::Testing

#include "VarnelViewModelTests.moc"
