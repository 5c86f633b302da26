/*
 * Checks how the window model's favorites bars, launcher and quick actions steer its two panels,
 * with a scripted disk client answering the loads. The expected values rest on the fixture's
 * start: the left panel is active on /home/u/ and the right one shows /other/. A test calls the
 * model, awaits the returned task where there is one, and then compares locations, cursors, the
 * active side, alerts and the recorded terminal folders. To look at a moment in the middle of a
 * load, a test holds the load in the disk client, acts on the window, and releases it before
 * awaiting the task.
 */
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "Spotlight/SpotlightViewModel.h"
#include "WindowTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using FavoritesTest = WindowTest;
using Operation = ScriptedDiskClient::Operation;

// The payload is a folder or a command name depending on the kind, and std::nullopt gives an
// action without a kind. The id is new on each call, so actions with equal content still differ.
QuickAction quickAction(std::optional<QuickActionKind> kind, const char *payload)
{
    return QuickAction{.id = QUuid::createUuid(),
                       .title = u"Action"_s,
                       .kind = kind,
                       .symbol = u"star"_s,
                       .payload = QString::fromUtf8(payload),
                       .position = 0};
}

// Keeps the order of the buttons, so one comparison checks count, order and names together, while
// the flags are tested separately.
QStringList titles(const QList<FavoriteButton> &buttons)
{
    QStringList result;
    for (const FavoriteButton &button : buttons)
        result.append(button.title);
    return result;
}

TEST_F(FavoritesTest, BarsFollowNavigationAndTheStoredFavorites)
{
    EXPECT_EQ(titles(m_window->favoriteButtons(PanelSide::left)), QStringList{u"Home"_s});
    EXPECT_TRUE(m_window->favoriteButtons(PanelSide::left).at(0).isCurrent);
    EXPECT_FALSE(m_window->favoriteButtons(PanelSide::right).at(0).isCurrent);
    // The right panel shows /other/, yet its Home button counts as open because the left panel
    // shows that folder. The flag drops below once the left panel leaves.
    EXPECT_TRUE(m_window->favoriteButtons(PanelSide::right).at(0).isOpenInPanel);
    EXPECT_FALSE(m_window->canAddFavorite(PanelSide::left)) << "a built-in folder";
    EXPECT_TRUE(m_window->canAddFavorite(PanelSide::right));

    QSignalSpy changed(m_window.get(), &VarnelViewModel::favoriteButtonsChanged);
    // The announcement may come while a load is awaited, or on a later turn.
    const auto announced = [&changed](qsizetype before) {
        // The count is tested first because wait() notices only signals that arrive after it
        // starts. An announcement that came during an earlier await would otherwise end in a
        // timeout.
        return changed.size() > before || changed.wait();
    };
    m_disk.setListing(folder("/home/u/sub/"), snapshot({}));
    await(m_window->left().open(fileURL("/home/u/sub/"), Anchor::top()));
    ASSERT_TRUE(announced(0));
    EXPECT_FALSE(m_window->favoriteButtons(PanelSide::left).at(0).isCurrent);
    EXPECT_FALSE(m_window->favoriteButtons(PanelSide::right).at(0).isOpenInPanel);
    EXPECT_TRUE(m_window->canAddFavorite(PanelSide::left));

    // The spy keeps counting over the whole test, so the count is taken again before each step
    // whose announcement is awaited.
    qsizetype before = changed.size();
    m_window->addFavoriteButtonTapped(PanelSide::left);
    ASSERT_TRUE(announced(before));
    const QList<FavoriteButton> &left = m_window->favoriteButtons(PanelSide::left);
    ASSERT_EQ(titles(left), (QStringList{u"Home"_s, u"sub"_s}));
    EXPECT_TRUE(left.at(1).isCurrent);
    EXPECT_TRUE(left.at(1).canRemove);
    // The stored favorites are shared by both bars; only the flags depend on the side.
    EXPECT_EQ(titles(m_window->favoriteButtons(PanelSide::right)), titles(left));
    EXPECT_FALSE(m_window->canAddFavorite(PanelSide::left)) << "a stored favorite";

    // Both panels leave their folders here, to places that have no single folder to store, and one
    // further announcement is enough to go on.
    before = changed.size();
    await(m_window->left().reload(Anchor::top(), PanelLocation::volumes()));
    m_window->right().showSearchResults(u"*"_s, {searchHit("/other/x.txt")});
    ASSERT_TRUE(announced(before));
    EXPECT_FALSE(m_window->canAddFavorite(PanelSide::left)) << "the volume list";
    EXPECT_FALSE(m_window->canAddFavorite(PanelSide::right)) << "a search listing";
    EXPECT_FALSE(m_window->favoriteButtons(PanelSide::left).at(1).isCurrent);

    // Nothing the chips show changes with the cursor.
    settleEvents();
    // The count is taken only after events have settled, so announcements still due from the panel
    // changes above are not blamed on the cursor. Settling again after the move gives a late
    // signal the chance to be counted.
    before = changed.size();
    m_window->right().setCursorID(u"/other/x.txt"_s);
    settleEvents();
    EXPECT_EQ(changed.size(), before);
}

TEST_F(FavoritesTest, ChipOfTheInactiveBarActivatesItsPanel)
{
    // The left panel is active at first, so the tap has to do two things: load the folder in the
    // right panel and move the focus there.
    await(m_window->favoriteButtonTapped(fileURL("/home/u/"), PanelSide::right));
    EXPECT_EQ(m_window->activeSide(), PanelSide::right);
    EXPECT_EQ(m_window->right().location(), folder("/home/u/"));
    EXPECT_EQ(m_window->right().cursorID(), text("a.txt"));
}

TEST_F(FavoritesTest, LauncherKeyOpensAFreshLauncherThatFindsANewFavorite)
{
    // An alert keeps the key from opening the launcher, so it is cleared before the part that
    // expects it to open.
    m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
    m_window->spotlightKeyPressed();
    EXPECT_FALSE(m_window->isSpotlightPresented());
    m_window->setFileActionFailure(std::nullopt);

    m_window->addFavoriteButtonTapped(PanelSide::right);
    // Holding the old launcher keeps it alive, so the new one cannot get the same address and the
    // inequality below is meaningful. The favorite is added before the key is pressed, so the
    // launcher the key creates has it to find.
    const std::shared_ptr<SpotlightViewModel> before = m_window->spotlight();
    m_window->spotlightKeyPressed();
    EXPECT_TRUE(m_window->isSpotlightPresented());
    ASSERT_NE(m_window->spotlight(), before);
    m_window->spotlight()->setQuery(u"other"_s);
    await(m_window->spotlight()->search());
    ASSERT_EQ(m_window->spotlight()->results().size(), 1);
    EXPECT_EQ(m_window->spotlight()->results().at(0).kind, QuickActionKind::openFolder);
    // The payload has no trailing slash, although the panel's folder is written as /other/.
    EXPECT_EQ(m_window->spotlight()->results().at(0).payload, u"/other"_s);

    // The key closes an open launcher, also under a sheet.
    m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
    m_window->spotlightKeyPressed();
    EXPECT_FALSE(m_window->isSpotlightPresented());
}

TEST_F(FavoritesTest, ChosenQuickActionsActOnTheActivePanel)
{
    using Kind = QuickActionKind;
    struct Case
    {
        const char *name;
        QuickAction action;
        // Runs on a fresh window before the launcher is shown, to bring about the state in which
        // the action is chosen.
        std::function<void(VarnelViewModel &)> arrange;
        // Gets the number of loads since the arrangement ended and the folders for which a
        // terminal was requested.
        std::function<void(VarnelViewModel &, qsizetype newLoads, const QList<FileURL> &)> check;
    };
    // Shared by the rows whose action must be ignored: no load, no terminal, no move of the left
    // panel, no alert and no menu.
    const auto nothing = [](VarnelViewModel &window, qsizetype newLoads,
                            const QList<FileURL> &terminal) {
        EXPECT_EQ(newLoads, 0);
        EXPECT_TRUE(terminal.isEmpty());
        EXPECT_EQ(window.left().location(), folder("/home/u/"));
        EXPECT_EQ(window.fileActionFailure(), std::nullopt);
        EXPECT_FALSE(window.isStarMenuRequested());
    };
    // Folder payloads are the word "home" or an absolute path. The relative "sub" is ignored even
    // though /home/u/ has a row of that name, and so is an empty path.
    const Case cases[] = {
        {"home, from the right panel", quickAction(Kind::openFolder, "home"),
         [](VarnelViewModel &window) { window.tabKeyPressed(); },
         [](VarnelViewModel &window, qsizetype, const QList<FileURL> &) {
             EXPECT_EQ(window.right().location(), folder("/home/u/"));
             EXPECT_EQ(window.right().cursorID(), text("a.txt"));
             EXPECT_EQ(window.left().location(), folder("/home/u/"));
             EXPECT_EQ(window.activeSide(), PanelSide::right);
         }},
        {"an absolute path", quickAction(Kind::openFolder, "/home/u/sub"), [](VarnelViewModel &) {},
         [](VarnelViewModel &window, qsizetype, const QList<FileURL> &) {
             EXPECT_EQ(window.left().location(), folder("/home/u/sub"));
         }},
        {"a relative path", quickAction(Kind::openFolder, "sub"), [](VarnelViewModel &) {},
         nothing},
        {"an empty path", quickAction(Kind::openFolder, ""), [](VarnelViewModel &) {}, nothing},
        {"the favorites menu", quickAction(Kind::showFavorites, ""), [](VarnelViewModel &) {},
         [](VarnelViewModel &window, qsizetype, const QList<FileURL> &) {
             EXPECT_TRUE(window.isStarMenuRequested());
         }},
        {"disk space over the quick view", quickAction(Kind::run, "diskSpace"),
         [](VarnelViewModel &window) { window.setQuickViewPresented(true); },
         [](VarnelViewModel &window, qsizetype, const QList<FileURL> &) {
             EXPECT_FALSE(window.isQuickViewPresented());
             // ASSERT_NE leaves only this lambda, which is enough to guard the dereference below;
             // the loop then goes on with the next row.
             ASSERT_NE(window.right().diskSpace(), nullptr);
             EXPECT_EQ(window.right().diskSpace()->directory(), fileURL("/home/u/"));
             EXPECT_EQ(window.activeSide(), PanelSide::left);
         }},
        {"terminal from a search listing", quickAction(Kind::run, "openInTerminal"),
         [](VarnelViewModel &window) {
             window.left().showSearchResults(u"*"_s, {searchHit("/home/u/sub/deep.txt")});
         },
         [](VarnelViewModel &window, qsizetype, const QList<FileURL> &terminal) {
             // The terminal opens in the folder the panel stood in before the search listing, not
             // in /home/u/sub/, where the hit lies.
             EXPECT_EQ(terminal, QList<FileURL>{fileURL("/home/u/")});
             EXPECT_EQ(window.fileActionFailure(), std::nullopt);
         }},
        {"terminal from the volume list", quickAction(Kind::run, "openInTerminal"),
         [](VarnelViewModel &window) {
             await(window.left().reload(Anchor::top(), PanelLocation::volumes()));
         },
         [](VarnelViewModel &, qsizetype, const QList<FileURL> &terminal) {
             EXPECT_TRUE(terminal.isEmpty());
         }},
        {"an unknown command", quickAction(Kind::run, "reboot"), [](VarnelViewModel &) {}, nothing},
        {"no kind", quickAction(std::nullopt, "home"), [](VarnelViewModel &) {}, nothing},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // SetUp has already run once for the test and is repeated so that no row inherits state.
        // The volume list row, for example, expects no terminal folders right after a row that
        // recorded one.
        SetUp();
        m_disk.setListing(folder("/home/u/sub"), snapshot({}));
        test.arrange(*m_window);
        m_window->setSpotlightPresented(true);
        // Read after the arrangement, because a row may load something itself, as the one for the
        // volume list does, and that must not count as a load by the action.
        const qsizetype loads = loadCount();
        await(m_window->quickActionChosen(test.action));
        EXPECT_FALSE(m_window->isSpotlightPresented());
        test.check(*m_window, loadCount() - loads, m_terminalFolders);
    }
}

TEST_F(FavoritesTest, TerminalThatDoesNotStartGivesTheAlert)
{
    m_terminalOpens = false;
    await(m_window->openInTerminal());
    // The folder is recorded although the start fails, which shows that the alert comes from a
    // real attempt and not from an early refusal.
    EXPECT_EQ(m_terminalFolders, QList<FileURL>{fileURL("/home/u/")});
    EXPECT_EQ(m_window->fileActionFailure(),
              (FileActionFailure{u"Open failed"_s, u"Terminal could not be opened."_s}));
}

TEST_F(FavoritesTest, ChosenFolderOpensWhereTheUserWasAndThatSideReturns)
{
    // With loads held, the task runs up to its load and stays there, which leaves room to press
    // Tab before the folder arrives.
    m_disk.hold(Operation::load, true);
    QCoro::Task<> choosing =
        m_window->quickActionChosen(quickAction(QuickActionKind::openFolder, "home"));
    ASSERT_EQ(m_disk.heldCount(), 1);
    // The user switches panels while the folder loads.
    m_window->tabKeyPressed();
    m_disk.release(0);
    await(std::move(choosing));
    // The side is fixed when the action is chosen. Tab has made the right panel active by now, but
    // the finished load returns the focus to the left one and leaves the right one on /other/.
    EXPECT_EQ(m_window->activeSide(), PanelSide::left);
    EXPECT_EQ(m_window->right().location(), folder("/other/"));
}

} // namespace
} // namespace Bifold::Testing
