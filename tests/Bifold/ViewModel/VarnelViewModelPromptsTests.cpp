/*
 * Checks the ways into an action that bypass the copy and move confirmation: drops, drags to the
 * trash, the name prompt behind renaming and creating, and the context menu of a row. The name
 * tests follow one path: a key or command opens the prompt, the test sets the draft, and
 * confirming it leads to disk calls, reloads, an alert or nothing. A scripted disk records the
 * calls, so a test can also show that an input was turned down before it reached the disk.
 * Favorites are updated asynchronously, so the tests that read them wait for their signal.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/PanelContextCommand.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "PanelTestSupport.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Kind = PendingFileAction::Kind;
using Operation = ScriptedDiskClient::Operation;

// Keeps the order of the calls, so the expected lists check the order of the items too.
QStringList sourcePaths(const QList<ScriptedDiskClient::Call> &calls)
{
    QStringList paths;
    for (const auto &call : calls)
        paths.append(call.source.path());
    return paths;
}

// A window whose left panel lists /src/ (files a, b, c, the folder f, the hidden .h and the
// oddly named " notes.txt") and whose right panel lists /dest/. Every disk call is scripted.
class PromptTest : public testing::Test
{
protected:
    // Called again by the table tests for every row, which gives each a new disk without recorded
    // calls and a new window.
    void SetUp() override
    {
        m_disk = ScriptedDiskClient();
        m_dependencies->diskClient = m_disk.client();
        // Replaces one function of the client assigned just above, so it has to come after it. The
        // home folder is there for the menu test, where a built-in favorite gets no favorites
        // command.
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        bootstrapDatabase(*m_dependencies);
        m_disk.setListing(folder("/src/"), snapshot(entries({"a", "b", "c", "f/", " notes.txt"})));
        m_disk.setListing(folder("/dest/"), snapshot(entries({"b"})));
        // Empty, but needed: a test sends the right panel into this folder.
        m_disk.setListing(folder("/src/f/"), snapshot({}));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
        // The predicate decides which files offer Preview; here only names ending in ".txt" do.
        m_window = std::make_unique<VarnelViewModel>(
            [](const FileURL &url) { return url.path().endsWith(u".txt"); });
        m_window->setReplacePause([](std::chrono::milliseconds,
                                     std::stop_token) -> QCoro::Task<bool> { co_return true; });
        await(m_window->left().reload(Anchor::top(), folder("/src/")));
        await(m_window->right().reload(Anchor::top(), folder("/dest/")));
    }

    // Includes the two loads of the set-up, so tests compare differences.
    [[nodiscard]] qsizetype loadCount() const { return m_disk.calls(Operation::load).size(); }

    // Declared before the window so that it is destroyed after it.
    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    std::unique_ptr<VarnelViewModel> m_window;
};

// Items that cannot move are filtered out before the action begins, so a drop with nothing left
// makes no disk call and never raises the busy flag.
TEST_F(PromptTest, DropsActOnlyOnWhatCanMove)
{
    struct Case
    {
        const char *name;
        QList<FileURL> dropped;
        FileURL destination;
        QStringList moved;
    };
    // /src/f already lies in /src/, so dropping it there would change nothing. In the last row
    // /src/f/x travels with its folder and /src/f/ repeats it, which leaves two moves, f and then
    // a.
    const Case cases[] = {
        {"a folder onto itself", {fileURL("/src/f")}, fileURL("/src/f/"), {}},
        {"into its own parent", {fileURL("/src/f")}, fileURL("/src/"), {}},
        {"an empty and a relative URL",
         {FileURL(), FileURL::fromPath(u"a"_s)},
         fileURL("/dest/"),
         {}},
        {"a folder with a file inside it and repeats",
         {fileURL("/src/f"), fileURL("/src/f/x"), fileURL("/src/f/"), fileURL("/src/a")},
         fileURL("/dest/"),
         {u"/src/f"_s, u"/src/a"_s}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        // Created after the set-up, because that replaces the window the spy listens to.
        QSignalSpy busy(m_window.get(), &VarnelViewModel::isPerformingFileActionChanged);
        await(m_window->itemsDropped(test.dropped, test.destination, PanelDragKind::move));
        EXPECT_EQ(sourcePaths(m_disk.calls(Operation::move)), test.moved);
        if (test.moved.isEmpty()) {
            EXPECT_EQ(busy.size(), 0);
            EXPECT_EQ(m_disk.calls().size(), 2) << "only the two loads of the set-up";
        }
        EXPECT_FALSE(m_window->pendingFileAction()) << "drops ask no confirmation";
    }
}

// Replace All is offered for two dropped items and not for one, although only b conflicts in both
// rounds. The second part checks that a drop during a running action is ignored, not queued.
TEST_F(PromptTest, DroppedItemsAskTheReplaceQuestionOfTheirCount)
{
    for (const bool several : {true, false}) {
        SetUp();
        m_disk.setFailure(Operation::move, fileURL("/src/b"),
                          std::make_exception_ptr(ItemConflict(u"b"_s)));
        QList<FileURL> dropped{fileURL("/src/b")};
        if (several)
            dropped.append(fileURL("/src/c"));
        QCoro::Task<> dropping =
            m_window->itemsDropped(dropped, fileURL("/dest/"), PanelDragKind::move);
        QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
        while (!m_window->replaceExistingPrompt())
            ASSERT_TRUE(prompts.wait());
        EXPECT_EQ(m_window->replaceExistingPrompt()->offersReplaceAll, several);
        EXPECT_EQ(m_window->replaceExistingPrompt()->verb, ReplacementVerb::moving);
        m_window->finishReplacement(ReplacementChoice::cancel);
        await(std::move(dropping));
    }

    // While another action runs a drop is ignored.
    m_disk.hold(Operation::copy, true);
    QCoro::Task<> copying = m_window->performFileAction(
        PendingFileAction{Kind::copy, {fileURL("/src/a")}, fileURL("/dest/")});
    // Not zero: the last round above has already recorded its move of b on this disk.
    const qsizetype movesBefore = m_disk.calls(Operation::move).size();
    // Returns while the copy is still held, so a drop that is turned down does not wait for the
    // running action.
    await(m_window->itemsDropped({fileURL("/src/c")}, fileURL("/dest/"), PanelDragKind::move));
    m_disk.release(0);
    await(std::move(copying));
    EXPECT_EQ(m_disk.calls(Operation::move).size(), movesBefore);
}

// A drag to the trash starts at once, shows its status without a sheet and reloads both panels.
TEST_F(PromptTest, TrashDragsAndMovesOutside)
{
    QStringList statuses;
    QObject::connect(m_window.get(), &VarnelViewModel::fileActionStatusChanged, m_window.get(),
                     [&] { statuses.append(m_window->fileActionStatus().value_or(u"-"_s)); });
    QSignalSpy sheet(m_window.get(), &VarnelViewModel::isTransferSheetPresentedChanged);
    const qsizetype loadsBefore = loadCount();
    await(m_window->itemsDraggedToTrash({fileURL("/src/a"), fileURL("/src/b")}));
    EXPECT_EQ(sourcePaths(m_disk.calls(Operation::trash)), (QStringList{u"/src/a"_s, u"/src/b"_s}));
    EXPECT_EQ(statuses, (QStringList{u"Moving to Trash…"_s, u"-"_s}));
    EXPECT_EQ(sheet.size(), 0);
    EXPECT_EQ(loadCount() - loadsBefore, 2);

    // Moved away by another program during a copy: both reload, the busy flag stays up.
    m_disk.hold(Operation::copy, true);
    QCoro::Task<> copying = m_window->performFileAction(
        PendingFileAction{Kind::copy, {fileURL("/src/a")}, fileURL("/dest/")});
    // The copy is still held and has not reached its own reloads, so the two loads counted next
    // come from the call below.
    const qsizetype loadsThen = loadCount();
    await(m_window->itemsMovedOutside());
    EXPECT_EQ(loadCount() - loadsThen, 2);
    // Refreshing the panels must not end the busy state of the copy that is still running.
    EXPECT_TRUE(m_window->isPerformingFileAction());
    m_disk.release(0);
    await(std::move(copying));
}

// Each row gives a draft and says whether it reaches the disk, whether the prompt stays open and
// which alert follows.
TEST_F(PromptTest, NameDraftsDecideWhatIsDone)
{
    struct Case
    {
        const char *name;
        const char *item; // in /src/
        QString draft;
        // What the disk answers to the rename; null lets it succeed.
        std::exception_ptr refusal;
        bool renames;
        bool staysOpen;
        QString alert;
    };
    // " a " is trimmed to "a" and counts as unchanged. " notes.txt" must count as unchanged too:
    // trimming alone would give "notes.txt" and rename a file the user never edited. Blanks leave
    // an empty name, and the prompt stays open for another try. An existing name and "." are
    // passed on to the disk, whose refusal becomes the alert after the prompt has closed.
    const Case cases[] = {
        {"unchanged", "a", u"a"_s, nullptr, false, false, {}},
        {"unchanged but padded", "a", u" a "_s, nullptr, false, false, {}},
        {"untouched name with a leading space",
         " notes.txt",
         u" notes.txt"_s,
         nullptr,
         false,
         false,
         {}},
        {"only blanks", "a", u"  \n "_s, nullptr, false, true, {}},
        {"an existing name", "a", u"b"_s,
         std::make_exception_ptr(DiskActionError(u"An item named b already exists."_s)), true,
         false, u"An item named b already exists."_s},
        {"a dot", "a", u"."_s, std::make_exception_ptr(DiskActionError(u"Enter a valid name."_s)),
         true, false, u"Enter a valid name."_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        if (test.refusal)
            m_disk.setFailure(Operation::rename, test.refusal);
        m_window->left().setCursorID(QString::fromUtf8(test.item));
        m_window->renameKeyPressed();
        ASSERT_TRUE(m_window->namePrompt());
        // The prompt starts with the exact name, leading space included.
        EXPECT_EQ(m_window->nameDraft(), QString::fromUtf8(test.item));
        m_window->setNameDraft(test.draft);
        const qsizetype loadsBefore = loadCount();
        await(m_window->nameConfirmButtonTapped());
        EXPECT_EQ(m_disk.calls(Operation::rename).size(), test.renames ? 1 : 0);
        EXPECT_EQ(m_window->namePrompt().has_value(), test.staysOpen);
        // Both panels reload after a rename that reached the disk, even a refused one; an
        // unchanged or empty draft loads nothing.
        EXPECT_EQ(loadCount() - loadsBefore, test.renames ? 2 : 0);
        if (test.alert.isEmpty()) {
            EXPECT_FALSE(m_window->fileActionFailure());
        } else {
            ASSERT_TRUE(m_window->fileActionFailure());
            EXPECT_EQ(m_window->fileActionFailure()->title, u"Rename failed"_s);
            EXPECT_EQ(m_window->fileActionFailure()->message, test.alert);
        }
        // Checked in every row, because a refused rename has to clear the busy flag and the status
        // just as a successful one does.
        EXPECT_FALSE(m_window->isPerformingFileAction());
        EXPECT_FALSE(m_window->fileActionStatus());
    }
}

// While the report is shown, the row under the hidden listing's cursor is not what the user sees,
// so the key must not open a prompt for it.
TEST_F(PromptTest, RenameKeyDoesNothingWhileAReportCoversTheListing)
{
    m_window->left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/src/")));
    m_window->renameKeyPressed();
    EXPECT_FALSE(m_window->namePrompt());
}

// Everything that refers to the old path has to follow the rename: the cursor, the other panel
// standing in the folder and the stored favorite. The report is closed instead, since its contents
// describe the old path.
TEST_F(PromptTest, RenamingFollowsFavoritesPanelsAndClosesStaleReports)
{
    m_window->favorites().addButtonTapped(fileURL("/src/f"));
    // The other panel stands inside the renamed folder and shows a report of it.
    await(m_window->right().reload(Anchor::top(), folder("/src/f/")));
    m_window->right().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/src/f/")));
    // Both listings have to be in place before the rename, because the reloads after it ask for
    // the new folder and for the changed parent.
    m_disk.setListing(folder("/src/g"), snapshot({}));
    m_disk.setListing(folder("/src/"), snapshot(entries({"a", "b", "c", "g/"})));

    m_window->left().setCursorID(u"f"_s);
    m_window->renameKeyPressed();
    m_window->setNameDraft(u"g"_s);
    await(m_window->nameConfirmButtonTapped());
    EXPECT_EQ(m_window->left().cursorID(), u"g"_s);
    ASSERT_TRUE(m_window->right().location().directoryURL());
    EXPECT_EQ(m_window->right().location().directoryURL()->path(), u"/src/g"_s);
    EXPECT_EQ(m_window->right().diskSpace(), nullptr);
    QStringList stored;
    for (const FavoriteFolder &favorite : m_window->favorites().userFavorites())
        stored.append(favorite.path);
    // The favorite may have been updated already or may still be on its way, so the list is read
    // once before waiting.
    QSignalSpy favorites(&m_window->favorites(), &FavoritesViewModel::userFavoritesChanged);
    // Ends when the new path is there or when a wait times out; in that case the comparison below
    // fails and shows what was stored.
    while (!stored.contains(u"/src/g"_s) && favorites.wait()) {
        stored.clear();
        for (const FavoriteFolder &favorite : m_window->favorites().userFavorites())
            stored.append(favorite.path);
    }
    // Exactly one entry: the old path was replaced, not kept beside the new one.
    EXPECT_EQ(stored, QStringList{u"/src/g"_s});
}

// Takes the name prompt through its creating uses in turn on one window, so later counts include
// the calls of earlier steps.
TEST_F(PromptTest, NewItemsAndMovesIntoANewFolder)
{
    // A new file opens an empty editor without reading anything.
    m_window->newFileKeyPressed();
    ASSERT_TRUE(m_window->namePrompt());
    m_window->setNameDraft(u"todo.txt"_s);
    await(m_window->nameConfirmButtonTapped());
    ASSERT_EQ(m_disk.calls(Operation::createFile).size(), 1);
    // For this operation the recorded text is the name of the new file.
    EXPECT_EQ(m_disk.calls(Operation::createFile).first().text, u"todo.txt"_s);
    ASSERT_TRUE(m_window->fileText());
    EXPECT_EQ(m_window->fileText()->url(), fileURL("/src/todo.txt"));
    EXPECT_TRUE(m_window->fileText()->isEditable());
    EXPECT_TRUE(m_window->fileText()->text().isEmpty());
    // Closes the editor before the next step opens a prompt.
    m_window->setFileText(nullptr);

    // A new folder while the active panel shows the volume list: closed, nothing made.
    m_window->newFolderKeyPressed();
    // The panel changes while the prompt is open, so the place for the new folder has to be
    // checked when the name is confirmed, not only when the key is pressed.
    await(m_window->left().reload(Anchor::top(), PanelLocation::volumes()));
    m_window->setNameDraft(u"x"_s);
    await(m_window->nameConfirmButtonTapped());
    EXPECT_FALSE(m_window->namePrompt());
    EXPECT_TRUE(m_disk.calls(Operation::createDirectory).isEmpty());

    // Three marked files into a new folder: no confirmation, one folder, three moves into it.
    await(m_window->left().reload(Anchor::top(), folder("/src/")));
    // Marked while the listing still has the three files; the listing scripted next is the one the
    // panel finds after the move.
    m_window->left().setSelectedIDs({u"a"_s, u"b"_s, u"c"_s});
    m_disk.setListing(folder("/src/"), snapshot(entries({"f/", "new/"})));
    m_window->moveToNewFolderKeyPressed();
    ASSERT_TRUE(m_window->namePrompt());
    m_window->setNameDraft(u"new"_s);
    await(m_window->nameConfirmButtonTapped());
    EXPECT_FALSE(m_window->pendingFileAction());
    ASSERT_EQ(m_disk.calls(Operation::createDirectory).size(), 1);
    // The recorded source is the parent in which the folder is made, not the new folder.
    EXPECT_EQ(m_disk.calls(Operation::createDirectory).first().source, fileURL("/src/"));
    const auto moves = m_disk.calls(Operation::move);
    ASSERT_EQ(moves.size(), 3);
    for (const auto &move : moves)
        EXPECT_EQ(move.destination, fileURL("/src/new"));
    // The cursor goes to the new folder, since the moved files are no longer in the listing.
    EXPECT_EQ(m_window->left().cursorID(), u"new"_s);

    // An existing name: "Move failed", nothing moved.
    await(m_window->left().reload(Anchor::top(), folder("/src/")));
    // Makes the creation fail; the run must stop there, because the moves would have no folder to
    // go to.
    m_disk.setFailure(Operation::createDirectory, std::make_exception_ptr(DiskActionError(
                                                      u"An item named f already exists."_s)));
    m_window->left().setSelectedIDs({u"f"_s});
    m_window->moveToNewFolderCommandChosen(fileURL("/src/"), {fileURL("/src/f")});
    m_window->setNameDraft(u"f"_s);
    await(m_window->nameConfirmButtonTapped());
    // Still the three moves of the step before.
    EXPECT_EQ(m_disk.calls(Operation::move).size(), 3);
    ASSERT_TRUE(m_window->fileActionFailure());
    // The title names the action the user chose, a move, although creating the folder is what
    // failed.
    EXPECT_EQ(m_window->fileActionFailure()->title, u"Move failed"_s);
}

// The menu depends on the kind of row, on the favorites, on the marks and on whether the marked
// items share a folder.
TEST_F(PromptTest, ContextCommandsPerRow)
{
    m_window->favorites().addButtonTapped(fileURL("/src/f"));
    QSignalSpy favorites(&m_window->favorites(), &FavoritesViewModel::userFavoritesChanged);
    // The favorite is added asynchronously; without this wait the row of f could still offer "Add
    // to Favorites".
    while (m_window->favorites().userFavorites().isEmpty())
        ASSERT_TRUE(favorites.wait());
    m_disk.setListing(folder("/home/u/"), snapshot(entries({"f/", "a.txt", "b.bin"})));

    const auto titles = [&](const PanelRow &row, PanelSide side = PanelSide::left) {
        QStringList result;
        for (const PanelContextCommand &command : m_window->contextCommands(row, side))
            result.append(command.title());
        return result;
    };
    // The row that leads to the parent folder has no commands.
    EXPECT_TRUE(titles(rowWithID(m_window->left(), "..")).isEmpty());
    EXPECT_EQ(titles(rowWithID(m_window->left(), "f")),
              (QStringList{u"Remove from Favorites"_s, u"Open in Terminal"_s, u"Show Disk Usage"_s,
                           u"Rename"_s, u"Copy Path"_s}));
    // Differs from the row of "a" only by Preview, which the predicate given to the window allows
    // for ".txt".
    EXPECT_EQ(titles(rowWithID(m_window->left(), " notes.txt")),
              (QStringList{u"Open"_s, u"Preview"_s, u"Open With"_s, u"Rename"_s,
                           u"Copy File Path"_s, u"Move to a New Folder"_s}));
    EXPECT_EQ(titles(rowWithID(m_window->left(), "a")),
              (QStringList{u"Open"_s, u"Open With"_s, u"Rename"_s, u"Copy File Path"_s,
                           u"Move to a New Folder"_s}));

    // The command covers the marks only when the clicked row is one of them: b stands for all
    // three, while the unmarked " notes.txt" offers moving itself alone.
    m_window->left().setSelectedIDs({u"a"_s, u"b"_s, u"c"_s});
    EXPECT_EQ(titles(rowWithID(m_window->left(), "b")).last(),
              u"Move 3 Selected Items to a New Folder"_s);
    EXPECT_EQ(titles(rowWithID(m_window->left(), " notes.txt")).last(), u"Move to a New Folder"_s);

    await(m_window->right().reload(Anchor::top(), folder("/home/u/")));
    // This f lies in /home/u and is no favorite, although a favorite folder of the same name
    // exists in /src/: the path decides, not the name.
    EXPECT_EQ(titles(rowWithID(m_window->right(), "f"), PanelSide::right),
              (QStringList{u"Add to Favorites"_s, u"Open in Terminal"_s, u"Show Disk Usage"_s,
                           u"Rename"_s, u"Copy Path"_s}));
    await(m_window->right().reload(Anchor::top(), folder("/home/u/")));
    // Built by hand, since neither panel lists /home. Its path lacks the final slash of the
    // built-in folder and must still be recognised as the same one, which offers neither adding
    // nor removing.
    const PanelRow home{.id = u"home"_s,
                        .title = u"u"_s,
                        .kind = PanelRow::Kind::directory,
                        .isSymlink = false,
                        .size = std::nullopt,
                        .modified = std::nullopt,
                        .volumeURL = std::nullopt,
                        .fileURL = fileURL("/home/u"),
                        .parentPath = u"/home"_s};
    EXPECT_EQ(
        titles(home, PanelSide::right),
        (QStringList{u"Open in Terminal"_s, u"Show Disk Usage"_s, u"Rename"_s, u"Copy Path"_s}));

    // One volume instead of the empty list of the set-up, so there is a row whose menu can be
    // checked.
    m_disk.setListing(PanelLocation::volumes(),
                      ListingSnapshot{.entries = {},
                                      .volumes = {volume("/media/Stick", "Stick")},
                                      .currentVolumePath = std::nullopt,
                                      .errorMessage = std::nullopt});
    await(m_window->right().reload(Anchor::top(), PanelLocation::volumes()));
    EXPECT_FALSE(titles(m_window->right().rows().first(), PanelSide::right).contains(u"Rename"_s));

    // Hits from two folders are no group: a marked hit offers moving itself alone.
    m_window->left().setSelectedIDs({});
    m_window->left().showSearchResults(u"*"_s, {searchHit("/src/a"), searchHit("/other/a")});
    // Search hits are identified by their full path, because both are named "a".
    m_window->left().setSelectedIDs({u"/src/a"_s, u"/other/a"_s});
    EXPECT_EQ(titles(rowWithID(m_window->left(), "/other/a")).last(), u"Move to a New Folder"_s);
}

} // namespace
} // namespace Bifold::Testing
