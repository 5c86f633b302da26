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
    BusyWorkers()
        : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int index = 0; index < m_count; ++index) {
            QThreadPool::globalInstance()->start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        }
        m_started->acquire(m_count);
    }
    ~BusyWorkers() { release(); }

    BusyWorkers(const BusyWorkers &) = delete;
    BusyWorkers &operator=(const BusyWorkers &) = delete;

    void release() { m_gate->release(std::exchange(m_count, 0)); }

private:
    int m_count;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

TEST_F(NavigationTest, MaskSheetOpensWithTheLastConfirmedMaskInEitherMode)
{
    window->selectMaskKeyPressed();
    EXPECT_EQ(window->maskMode(), SelectionMaskMode::select);
    EXPECT_EQ(window->maskDraft(), u"*"_s);
    window->setMaskDraft(u"*.txt"_s);
    window->maskConfirmButtonTapped();
    EXPECT_EQ(window->maskMode(), std::nullopt);
    EXPECT_EQ(window->maskPattern(), u"*.txt"_s);
    EXPECT_EQ(sorted(window->left().selectedIDs()), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    window->unselectMaskKeyPressed();
    EXPECT_EQ(window->maskMode(), SelectionMaskMode::unselect);
    EXPECT_EQ(window->maskDraft(), u"*.txt"_s);
    window->setMaskDraft(u"a*"_s);
    window->maskConfirmButtonTapped();
    EXPECT_EQ(sorted(window->left().selectedIDs()), QStringList{u"b.txt"_s});

    // An empty field is kept as typed and applied: it matches nothing.
    window->selectMaskKeyPressed();
    window->setMaskDraft(QString());
    window->maskConfirmButtonTapped();
    EXPECT_EQ(window->maskPattern(), QString());
    EXPECT_EQ(sorted(window->left().selectedIDs()), QStringList{u"b.txt"_s});
    window->selectMaskKeyPressed();
    EXPECT_EQ(window->maskDraft(), QString());

    // Without an open sheet, confirming does nothing.
    window->setMaskMode(std::nullopt);
    window->setMaskDraft(u"*"_s);
    window->maskConfirmButtonTapped();
    EXPECT_EQ(window->maskPattern(), QString());
}

TEST_F(NavigationTest, TabAndMaskKeysWaitForTheFullDiskAccessOffer)
{
    window->setFullDiskAccessOfferPresented(true);
    window->tabKeyPressed();
    window->selectMaskKeyPressed();
    EXPECT_EQ(window->activeSide(), PanelSide::left);
    EXPECT_EQ(window->maskMode(), std::nullopt);

    window->setFullDiskAccessOfferPresented(false);
    window->tabKeyPressed();
    EXPECT_EQ(window->activeSide(), PanelSide::right);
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
             window.setFileText(std::make_shared<FileTextViewModel>(
                 fileURL("/home/u/a.txt"), FileTextMode::edit, FileTextContents{}));
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.arrange(*window);
        window->searchKeyPressed();
        EXPECT_EQ(window->search(), nullptr);
    }

    SetUp();
    window->left().showHiddenButtonTapped();
    window->searchKeyPressed();
    ASSERT_NE(window->search(), nullptr);
    EXPECT_EQ(window->search()->directory(), fileURL("/home/u/"));
    EXPECT_TRUE(window->search()->showsHidden());
}

TEST_F(NavigationTest, GoToFileListsTheHitsFolderWithTheCursorOnIt)
{
    disk.setListing(folder("/home/u/sub/"), snapshot(entries({"deep.txt", "other.txt"})));
    window->left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/")));
    window->searchKeyPressed();
    ASSERT_NE(window->search(), nullptr);
    await(window->goToFileButtonTapped(searchHit("/home/u/sub/other.txt")));
    EXPECT_EQ(window->search(), nullptr);
    EXPECT_EQ(window->left().diskSpace(), nullptr);
    EXPECT_EQ(window->left().location(), folder("/home/u/sub/"));
    EXPECT_EQ(window->left().cursorID(), text("other.txt"));

    // A hit whose folder is gone shows that folder's error, like any unreadable folder.
    ListingSnapshot gone = snapshot({});
    gone.errorMessage = u"No such file or directory"_s;
    disk.setListing(folder("/home/u/gone/"), gone);
    await(window->goToFileButtonTapped(searchHit("/home/u/gone/x.txt")));
    EXPECT_EQ(window->left().location(), folder("/home/u/gone/"));
    EXPECT_EQ(window->left().errorMessage(), text("No such file or directory"));
}

TEST_F(NavigationTest, FeedToListboxShowsTheHitsInTheActivePanel)
{
    window->searchKeyPressed();
    const QList<SearchHit> hits{searchHit("/home/u/sub/deep.txt")};
    window->feedToListboxButtonTapped(u"*.txt"_s, hits);
    EXPECT_EQ(window->search(), nullptr);
    const SearchListing *listing = window->left().location().searchListing();
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->pattern, u"*.txt"_s);
    EXPECT_EQ(listing->hits, hits);
}

TEST_F(NavigationTest, QuickViewFollowsTheCursorAndMovesWithTab)
{
    window->left().setCursorID(u"sub"_s);
    window->quickViewKeyPressed();
    EXPECT_FALSE(window->isQuickViewPresented());

    window->right().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/other/")));
    window->left().setCursorID(u"a.txt"_s);
    window->quickViewKeyPressed();
    EXPECT_TRUE(window->isQuickViewPresented());
    EXPECT_EQ(window->right().diskSpace(), nullptr);
    EXPECT_EQ(window->quickViewSide(), PanelSide::right);
    EXPECT_EQ(window->quickViewURL(), fileURL("/home/u/a.txt"));
    window->left().setCursorID(u"b.txt"_s);
    EXPECT_EQ(window->quickViewURL(), fileURL("/home/u/b.txt"));

    window->tabKeyPressed();
    EXPECT_EQ(window->quickViewSide(), PanelSide::left);
    EXPECT_EQ(window->quickViewURL(), fileURL("/other/x.txt"));

    window->quickViewKeyPressed();
    EXPECT_FALSE(window->isQuickViewPresented());
    EXPECT_EQ(window->quickViewURL(), std::nullopt);
}

TEST_F(NavigationTest, DiskUsageFillsTheOtherPanelAndEscapeClosesEverything)
{
    window->quickViewKeyPressed();
    ASSERT_TRUE(window->isQuickViewPresented());
    window->showDiskUsage(fileURL("/home/u/sub/"));
    EXPECT_FALSE(window->isQuickViewPresented());
    EXPECT_EQ(window->activeSide(), PanelSide::left);
    EXPECT_EQ(window->left().diskSpace(), nullptr);
    ASSERT_NE(window->right().diskSpace(), nullptr);
    EXPECT_EQ(window->right().diskSpace()->directory(), fileURL("/home/u/sub/"));

    window->left().setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/")));
    window->setQuickViewPresented(true);
    window->escapeKeyPressed();
    EXPECT_FALSE(window->isQuickViewPresented());
    EXPECT_EQ(window->left().diskSpace(), nullptr);
    EXPECT_EQ(window->right().diskSpace(), nullptr);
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
        test.arrange(*window);
        const PanelSide side = window->activeSide();
        const qsizetype loads = loadCount();
        await(window->openSameFolder(PanelSide::right, PanelSide::left));
        EXPECT_EQ(window->right().location(), folder("/other/"));
        EXPECT_EQ(window->activeSide(), side);
        EXPECT_EQ(loadCount(), loads);
    }
}

TEST_F(NavigationTest, SameFolderKeyOpensWhereTheSourceStands)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> arrange;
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
        disk.setListing(folder("/home/u/sub/"), snapshot(entries({"deep.txt"})));
        test.arrange(*window);
        await(window->openSameFolder(PanelSide::right, PanelSide::left));
        EXPECT_EQ(window->right().location(), test.opened);
        EXPECT_EQ(window->right().diskSpace(), nullptr);
        EXPECT_FALSE(window->isQuickViewPresented());
        EXPECT_EQ(window->right().cursorID(), rowIDs(window->right()).value(1));
        EXPECT_EQ(window->activeSide(), PanelSide::right);
    }
}

TEST_F(NavigationTest, SameFolderThroughALinkOnlyMovesTheFocus)
{
    TestTree tree({"real/file.txt"});
    tree.makeSymlink("link", "real");
    const PanelLocation real = PanelLocation::directory(tree.url("real"));
    const PanelLocation link = PanelLocation::directory(tree.url("link"));
    disk.setListing(real, snapshot(entries({"file.txt"})));
    disk.setListing(link, snapshot(entries({"file.txt"})));
    await(window->left().reload(Anchor::top(), link));
    await(window->right().reload(Anchor::top(), real));
    window->setQuickViewPresented(true);
    const qsizetype loads = loadCount();

    await(window->openSameFolder(PanelSide::right, PanelSide::left));
    EXPECT_EQ(window->activeSide(), PanelSide::right);
    EXPECT_EQ(window->right().location(), real);
    EXPECT_FALSE(window->isQuickViewPresented());
    EXPECT_EQ(loadCount(), loads);

    // An alert that comes up while the links are resolved wins over the key.
    auto workers = std::make_unique<BusyWorkers>();
    QCoro::Task<> jumping = window->openSameFolder(PanelSide::left, PanelSide::right);
    window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"x"_s});
    workers->release();
    await(std::move(jumping));
    EXPECT_EQ(window->activeSide(), PanelSide::right);
    EXPECT_EQ(loadCount(), loads);

    // Nor does a window that closes meanwhile see the answer.
    window->setFileActionFailure(std::nullopt);
    workers = std::make_unique<BusyWorkers>();
    QCoro::Task<> orphaned = window->openSameFolder(PanelSide::left, PanelSide::right);
    window.reset();
    workers->release();
    await(std::move(orphaned));
    EXPECT_EQ(loadCount(), loads);
}

} // namespace
} // namespace Bifold::Testing
