/*
 * Exercises the keys and sheets with which the window model selects by mask, searches, shows
 * previews and disk usage, and moves folders between its panels. Tests that use a table repeat
 * SetUp for each row, arrange one obstacle or starting state, press the key and compare the
 * panels, often with the number of loads to show that nothing was read again. The last test works
 * on a real symbolic link and fills the shared thread pool, so that the window can change or close
 * while the link is still being resolved.
 */
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "TestSupport/TestTree.h"
#include "WindowTestSupport.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using NavigationTest = WindowTest;

// Keeps every thread of the shared worker pool busy until released, so that work handed to the
// pool meanwhile waits, and the caller with it.
class BusyWorkers
{
public:
    // Returns only once each job is running. With a limit of four threads it starts four jobs and
    // takes four permits from m_started; returning earlier could let later work reach a thread
    // before the last blocker. The calling thread waits meanwhile, so threads that are busy with
    // something else must become free for this to finish.
    BusyWorkers()
        : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int index = 0; index < m_count; ++index) {
            // The jobs hold their own shares of the semaphores, since a job may still be inside
            // acquire() when this object is destroyed.
            QThreadPool::globalInstance()->start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        }
        m_started->acquire(m_count);
    }
    // Frees the pool even if a test returns early through a failed assertion, as blocked threads
    // would stall later work.
    ~BusyWorkers() { release(); }

    // A copy would carry the same count and open the shared gate a second time.
    BusyWorkers(const BusyWorkers &) = delete;
    BusyWorkers &operator=(const BusyWorkers &) = delete;

    // Swapping the count for zero makes repeated calls harmless: with four jobs the first call
    // gives four permits, and the one from the destructor then gives none.
    void release() { m_gate->release(std::exchange(m_count, 0)); }

private:
    // The number of jobs still waiting at the gate, zero after the release.
    int m_count;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    // Starts without permits, so the jobs block until release() hands out one for each.
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

TEST_F(NavigationTest, MaskSheetOpensWithTheLastConfirmedMaskInEitherMode)
{
    m_window->selectMaskKeyPressed();
    EXPECT_EQ(m_window->maskMode(), SelectionMaskMode::select);
    EXPECT_EQ(m_window->maskDraft(), u"*"_s);
    m_window->setMaskDraft(u"*.txt"_s);
    m_window->maskConfirmButtonTapped();
    EXPECT_EQ(m_window->maskMode(), std::nullopt);
    EXPECT_EQ(m_window->maskPattern(), u"*.txt"_s);
    // The mask picks the two text files and leaves the folder "sub" unselected.
    EXPECT_EQ(sorted(m_window->left().selectedIDs()), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    m_window->unselectMaskKeyPressed();
    EXPECT_EQ(m_window->maskMode(), SelectionMaskMode::unselect);
    // Both modes share one remembered mask, so the sheet for unselecting starts with what was
    // confirmed for selecting.
    EXPECT_EQ(m_window->maskDraft(), u"*.txt"_s);
    m_window->setMaskDraft(u"a*"_s);
    m_window->maskConfirmButtonTapped();
    // "a*" takes a.txt out of the selection and leaves b.txt, which shows that the mode decides
    // whether matches are added or removed.
    EXPECT_EQ(sorted(m_window->left().selectedIDs()), QStringList{u"b.txt"_s});

    // An empty field is kept as typed and applied: it matches nothing.
    m_window->selectMaskKeyPressed();
    m_window->setMaskDraft(QString());
    m_window->maskConfirmButtonTapped();
    EXPECT_EQ(m_window->maskPattern(), QString());
    EXPECT_EQ(sorted(m_window->left().selectedIDs()), QStringList{u"b.txt"_s});
    m_window->selectMaskKeyPressed();
    EXPECT_EQ(m_window->maskDraft(), QString());

    // Without an open sheet, confirming does nothing.
    m_window->setMaskMode(std::nullopt);
    // "*" would change both the selection and the remembered mask if it were applied, so an
    // unchanged empty pattern shows that it was ignored.
    m_window->setMaskDraft(u"*"_s);
    m_window->maskConfirmButtonTapped();
    EXPECT_EQ(m_window->maskPattern(), QString());
}

TEST_F(NavigationTest, TabAndMaskKeysWaitForTheFullDiskAccessOffer)
{
    m_window->setFullDiskAccessOfferPresented(true);
    m_window->tabKeyPressed();
    m_window->selectMaskKeyPressed();
    EXPECT_EQ(m_window->activeSide(), PanelSide::left);
    EXPECT_EQ(m_window->maskMode(), std::nullopt);

    // The same key works once the offer is gone, so the refusal above was due to the offer.
    m_window->setFullDiskAccessOfferPresented(false);
    m_window->tabKeyPressed();
    EXPECT_EQ(m_window->activeSide(), PanelSide::right);
}

TEST_F(NavigationTest, SearchKeyOpensOnlyOnAFolderWithNothingInTheWay)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> arrange;
    };
    const Case cases[] = {
        {"a search listing",
         [](VarnelViewModel &window) {
             window.left().showSearchResults(u"*"_s, {searchHit("/home/u/a.txt")});
         }},
        {"the volume list",
         [](VarnelViewModel &window) {
             await(window.left().reload(Anchor::top(), PanelLocation::volumes()));
         }},
        {"an alert",
         [](VarnelViewModel &window) {
             window.setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
         }},
        {"the editor",
         [](VarnelViewModel &window) {
             // The editor is put in place directly, without a read from disk, because only its
             // presence matters here.
             window.setFileText(std::make_shared<FileTextViewModel>(
                 fileURL("/home/u/a.txt"), FileTextMode::edit, FileTextContents{}));
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.arrange(*m_window);
        m_window->searchKeyPressed();
        EXPECT_EQ(m_window->search(), nullptr);
    }

    // The case without obstacles, on a new window. The search takes over both the folder of the
    // active panel and its setting for hidden files, which is switched on first so that it differs
    // from the default.
    SetUp();
    m_window->left().showHiddenButtonTapped();
    m_window->searchKeyPressed();
    ASSERT_NE(m_window->search(), nullptr);
    EXPECT_EQ(m_window->search()->directory(), fileURL("/home/u/"));
    EXPECT_TRUE(m_window->search()->showsHidden());
}

TEST_F(NavigationTest, GoToFileListsTheHitsFolderWithTheCursorOnIt)
{
    m_disk.setListing(folder("/home/u/sub/"), snapshot(entries({"deep.txt", "other.txt"})));
    // A report covers the panel's listing, so going to the file has to remove it or the folder
    // would stay out of sight.
    m_window->left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/")));
    m_window->searchKeyPressed();
    ASSERT_NE(m_window->search(), nullptr);
    await(m_window->goToFileButtonTapped(searchHit("/home/u/sub/other.txt")));
    EXPECT_EQ(m_window->search(), nullptr);
    EXPECT_EQ(m_window->left().diskSpace(), nullptr);
    EXPECT_EQ(m_window->left().location(), folder("/home/u/sub/"));
    // The target is the second entry on purpose: a cursor that merely landed on the first file
    // would stop at deep.txt.
    EXPECT_EQ(m_window->left().cursorID(), text("other.txt"));

    // A hit whose folder is gone shows that folder's error, like any unreadable folder.
    ListingSnapshot gone = snapshot({});
    gone.errorMessage = u"No such file or directory"_s;
    m_disk.setListing(folder("/home/u/gone/"), gone);
    await(m_window->goToFileButtonTapped(searchHit("/home/u/gone/x.txt")));
    // The panel moves to the missing folder and shows the error there; it does not stay on the
    // folder it came from.
    EXPECT_EQ(m_window->left().location(), folder("/home/u/gone/"));
    EXPECT_EQ(m_window->left().errorMessage(), text("No such file or directory"));
}

TEST_F(NavigationTest, FeedToListboxShowsTheHitsInTheActivePanel)
{
    m_window->searchKeyPressed();
    const QList<SearchHit> hits{searchHit("/home/u/sub/deep.txt")};
    m_window->feedToListboxButtonTapped(u"*.txt"_s, hits);
    EXPECT_EQ(m_window->search(), nullptr);
    const SearchListing *listing = m_window->left().location().searchListing();
    // The pointer is null when the panel shows anything but a search listing, so it is checked
    // before its fields are read.
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->pattern, u"*.txt"_s);
    EXPECT_EQ(listing->hits, hits);
}

TEST_F(NavigationTest, QuickViewFollowsTheCursorAndMovesWithTab)
{
    // The quick view does not open while the cursor is on a folder.
    m_window->left().setCursorID(u"sub"_s);
    m_window->quickViewKeyPressed();
    EXPECT_FALSE(m_window->isQuickViewPresented());

    m_window->right().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/other/")));
    m_window->left().setCursorID(u"a.txt"_s);
    m_window->quickViewKeyPressed();
    EXPECT_TRUE(m_window->isQuickViewPresented());
    // The preview appears in the panel opposite the active one, so a report there has to give way.
    EXPECT_EQ(m_window->right().diskSpace(), nullptr);
    EXPECT_EQ(m_window->quickViewSide(), PanelSide::right);
    EXPECT_EQ(m_window->quickViewURL(), fileURL("/home/u/a.txt"));
    m_window->left().setCursorID(u"b.txt"_s);
    EXPECT_EQ(m_window->quickViewURL(), fileURL("/home/u/b.txt"));

    m_window->tabKeyPressed();
    EXPECT_EQ(m_window->quickViewSide(), PanelSide::left);
    // Tab swaps the roles: the right panel is now active, so the preview moves to the left and
    // follows the right cursor, which stands on x.txt.
    EXPECT_EQ(m_window->quickViewURL(), fileURL("/other/x.txt"));

    m_window->quickViewKeyPressed();
    EXPECT_FALSE(m_window->isQuickViewPresented());
    EXPECT_EQ(m_window->quickViewURL(), std::nullopt);
}

TEST_F(NavigationTest, DiskUsageFillsTheOtherPanelAndEscapeClosesEverything)
{
    m_window->quickViewKeyPressed();
    ASSERT_TRUE(m_window->isQuickViewPresented());
    m_window->showDiskUsage(fileURL("/home/u/sub/"));
    EXPECT_FALSE(m_window->isQuickViewPresented());
    // The report opens in the other panel without taking the focus, and the quick view that
    // occupied that panel closes first.
    EXPECT_EQ(m_window->activeSide(), PanelSide::left);
    EXPECT_EQ(m_window->left().diskSpace(), nullptr);
    ASSERT_NE(m_window->right().diskSpace(), nullptr);
    EXPECT_EQ(m_window->right().diskSpace()->directory(), fileURL("/home/u/sub/"));

    // Together with the report on the right, this puts up three things at once, and a single
    // Escape has to close them all.
    m_window->left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/")));
    m_window->setQuickViewPresented(true);
    m_window->escapeKeyPressed();
    EXPECT_FALSE(m_window->isQuickViewPresented());
    EXPECT_EQ(m_window->left().diskSpace(), nullptr);
    EXPECT_EQ(m_window->right().diskSpace(), nullptr);
}

TEST_F(NavigationTest, SameFolderKeyRefusesWhenTheSourceIsInactiveOrSomethingIsUp)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> arrange;
    };
    const Case cases[] = {
        {"source not active", [](VarnelViewModel &window) { window.tabKeyPressed(); }},
        {"an alert",
         [](VarnelViewModel &window) {
             window.setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
         }},
        {"the launcher", [](VarnelViewModel &window) { window.setSpotlightPresented(true); }},
        {"busy", [](VarnelViewModel &window) { window.setPerformingFileAction(true); }},
        {"the source shows the volume list",
         [](VarnelViewModel &window) {
             await(window.left().reload(Anchor::top(), PanelLocation::volumes()));
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.arrange(*m_window);
        // Taken after the arrangement because one row makes the right panel active. The key must
        // leave the focus where it was, whichever side that is.
        const PanelSide side = m_window->activeSide();
        const qsizetype loads = loadCount();
        // The first argument is the panel to change, the second the one whose folder it takes. The
        // source has to be the active side.
        await(m_window->openSameFolder(PanelSide::right, PanelSide::left));
        EXPECT_EQ(m_window->right().location(), folder("/other/"));
        EXPECT_EQ(m_window->activeSide(), side);
        EXPECT_EQ(loadCount(), loads);
    }
}

TEST_F(NavigationTest, SameFolderKeyOpensWhereTheSourceStands)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> arrange;
        // The folder the right panel must show after the key.
        PanelLocation opened;
    };
    const Case cases[] = {
        {"a folder", [](VarnelViewModel &) {}, folder("/home/u/")},
        {"a search listing",
         [](VarnelViewModel &window) {
             window.left().showSearchResults(u"*"_s, {searchHit("/home/u/sub/deep.txt")});
         },
         folder("/home/u/")},
        {"a disk-usage report",
         [](VarnelViewModel &window) {
             // The folder of the report counts, not the one listed underneath: the right panel
             // opens /home/u/sub/ although the left one stands in /home/u/.
             window.left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/sub/")));
         },
         folder("/home/u/sub/")},
        {"into a report with the quick view over it",
         [](VarnelViewModel &window) {
             window.right().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/other/")));
             window.setQuickViewPresented(true);
         },
         folder("/home/u/")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        // Set after SetUp and before the key, since the report row makes the right panel load this
        // folder.
        m_disk.setListing(folder("/home/u/sub/"), snapshot(entries({"deep.txt"})));
        test.arrange(*m_window);
        await(m_window->openSameFolder(PanelSide::right, PanelSide::left));
        EXPECT_EQ(m_window->right().location(), test.opened);
        EXPECT_EQ(m_window->right().diskSpace(), nullptr);
        EXPECT_FALSE(m_window->isQuickViewPresented());
        // The cursor belongs on the second row of the opened listing. value(1) gives an empty
        // result for a shorter list and does not read past its end.
        EXPECT_EQ(m_window->right().cursorID(), rowIDs(m_window->right()).value(1));
        EXPECT_EQ(m_window->activeSide(), PanelSide::right);
    }
}

TEST_F(NavigationTest, SameFolderThroughALinkOnlyMovesTheFocus)
{
    TestTree tree({"real/file.txt"});
    // Gives one folder two paths, so that comparing the paths as text would wrongly treat them as
    // different places.
    tree.makeSymlink("link", "real");
    const PanelLocation real = PanelLocation::directory(tree.url("real"));
    const PanelLocation link = PanelLocation::directory(tree.url("link"));
    m_disk.setListing(real, snapshot(entries({"file.txt"})));
    m_disk.setListing(link, snapshot(entries({"file.txt"})));
    await(m_window->left().reload(Anchor::top(), link));
    await(m_window->right().reload(Anchor::top(), real));
    m_window->setQuickViewPresented(true);
    const qsizetype loads = loadCount();

    await(m_window->openSameFolder(PanelSide::right, PanelSide::left));
    EXPECT_EQ(m_window->activeSide(), PanelSide::right);
    // The right panel already shows the same folder by its real path, so it keeps that path and
    // nothing is loaded; only the focus moves and the quick view closes.
    EXPECT_EQ(m_window->right().location(), real);
    EXPECT_FALSE(m_window->isQuickViewPresented());
    EXPECT_EQ(loadCount(), loads);

    // An alert that comes up while the links are resolved wins over the key.
    auto workers = std::make_unique<BusyWorkers>();
    // The pool is full by now, so the resolving of the links cannot finish and the jump is still
    // pending when the alert is set. The sides are swapped because the right panel is active after
    // the first part.
    QCoro::Task<> jumping = m_window->openSameFolder(PanelSide::left, PanelSide::right);
    m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
    // Has to come before the await, which would otherwise wait for work that never gets a thread.
    workers->release();
    await(std::move(jumping));
    EXPECT_EQ(m_window->activeSide(), PanelSide::right);
    EXPECT_EQ(loadCount(), loads);

    // Nor does a window that closes meanwhile see the answer.
    m_window->setFileActionFailure(std::nullopt);
    // The new object is built before the old one is destroyed. That works only because the old one
    // was released above; otherwise its jobs would still hold the threads the constructor waits
    // for.
    workers = std::make_unique<BusyWorkers>();
    QCoro::Task<> orphaned = m_window->openSameFolder(PanelSide::left, PanelSide::right);
    // The window is destroyed while the jump is pending. The coroutine then resumes without it and
    // must end without starting a load.
    m_window.reset();
    workers->release();
    await(std::move(orphaned));
    EXPECT_EQ(loadCount(), loads);
}

} // namespace
} // namespace Bifold::Testing
