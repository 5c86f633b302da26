/*
 * Checks how the window model ejects a volume: what makes it refuse, what it closes first, where
 * the panels go afterwards and how a failure is shown. The fixture puts a scripted disk into the
 * test dependencies, then builds a window with both panels loaded. Tests usually swap the listings
 * for ones without the stick before they tap eject, so that the loads after it find the volume
 * gone. Holding an operation freezes the flow partway for a look at the state in between. The last
 * test ejects a real mount through the live client.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "PanelTestSupport.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Operation = ScriptedDiskClient::Operation;

VolumeItem stick()
{
    VolumeItem item = volume("/media/Stick", "Stick");
    item.canEject = true;
    return item;
}

// The flag changes the volume list alone; the entries stay, so a folder on the stick can still be
// listed after the eject.
ListingSnapshot listing(std::initializer_list<const char *> names, bool withStick)
{
    ListingSnapshot result = snapshot(entries(names));
    result.volumes = withStick ? QList<VolumeItem>{volume("/", "Root"), stick()}
                               : QList<VolumeItem>{volume("/", "Root")};
    return result;
}

// The left panel lists a folder of the stick, the right one the home folder; both list the
// stick among their volumes until it is ejected.
class EjectTest : public testing::Test
{
protected:
    // Some tests call this again to start afresh, so it replaces the disk, its client and the
    // window rather than adding to them.
    void SetUp() override
    {
        m_disk = ScriptedDiskClient();
        // A client stays bound to the state of the disk that made it, so it must be taken again
        // after m_disk is replaced. Assigning the whole client also comes before builtInFolders is
        // set, or it would overwrite that function.
        m_dependencies->diskClient = m_disk.client();
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        bootstrapDatabase(*m_dependencies);
        // Both folders need a listing before the reloads below ask for them.
        setMounted(true);
        m_window = std::make_unique<VarnelViewModel>();
        await(m_window->left().reload(Anchor::top(), folder("/media/Stick/docs/")));
        await(m_window->right().reload(Anchor::top(), folder("/home/u/")));
        m_window->right().setCursorID(u"b.txt"_s);
    }

    // Panels keep what they have loaded, so a change here shows in a panel after its next load.
    void setMounted(bool mounted)
    {
        m_disk.setListing(folder("/media/Stick/docs/"), listing({"report.txt", "x/"}, mounted));
        m_disk.setListing(folder("/home/u/"), listing({"a.txt", "b.txt"}, mounted));
    }

    [[nodiscard]] std::shared_ptr<FileTextViewModel> editor(const char *path, const char *saved)
    {
        return std::make_shared<FileTextViewModel>(
            fileURL(path), FileTextMode::edit, FileTextContents{QString::fromUtf8(saved), false},
            m_disk.client());
    }

    // Counts calls as they are made, so an eject still held is included.
    [[nodiscard]] qsizetype ejects() const { return m_disk.calls(Operation::ejectVolume).size(); }

    // Members are destroyed in reverse order, so the window goes before the disk and the
    // dependencies it was built with.
    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    std::unique_ptr<VarnelViewModel> m_window;
};

TEST_F(EjectTest, NothingHappensForAFixedVolumeOrWhileBusy)
{
    // The same stick with the flag cleared, so canEject alone accounts for the refusal.
    VolumeItem fixed = stick();
    fixed.canEject = false;
    await(m_window->ejectVolumeButtonTapped(fixed));
    // This second tap uses a volume that can be ejected, which leaves the busy state as the one
    // reason to do nothing.
    m_window->setPerformingFileAction(true);
    await(m_window->ejectVolumeButtonTapped(stick()));
    EXPECT_EQ(ejects(), 0);
}

TEST_F(EjectTest, UnsavedOrSavingEditsOnTheVolumeRefuse)
{
    struct Case
    {
        const char *name;
        const char *file;
        bool edits;
        bool saving;
        bool refuses;
    };
    // The first three rows share a file on the stick and differ in its state; the last has unsaved
    // edits too, but on another volume, so it must not block the eject.
    const Case cases[] = {
        {"unsaved edits", "/media/Stick/docs/report.txt", true, false, true},
        {"a save still running", "/media/Stick/docs/report.txt", false, true, true},
        {"no edits", "/media/Stick/docs/report.txt", false, false, false},
        {"edits on another volume", "/home/u/a.txt", true, false, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Gives each row its own disk and window, so the eject count is 0 or 1 for that row and a
        // hold doesn't carry over.
        SetUp();
        auto text = editor(test.file, "saved");
        m_window->setFileText(text);
        if (test.edits)
            text->setText(u"edited"_s);
        QCoro::Task<bool> save;
        if (test.saving) {
            // Set before the save starts, so the write parks and isSaving() stays true during the
            // eject.
            m_disk.hold(Operation::writeText, true);
            text->setText(u"typed"_s);
            save = text->saveButtonTapped();
            // Back to the text the editor was opened with, so the refusal has to come from the
            // running save: "saved" becomes "typed", the save parks, and the text is "saved"
            // again.
            text->setText(u"saved"_s);
            ASSERT_TRUE(text->isSaving());
        }
        setMounted(false);
        await(m_window->ejectVolumeButtonTapped(stick()));
        EXPECT_EQ(ejects(), test.refuses ? 0 : 1);
        if (test.refuses) {
            ASSERT_TRUE(m_window->fileActionFailure());
            EXPECT_EQ(m_window->fileActionFailure()->title, u"Eject failed"_s);
            EXPECT_EQ(m_window->fileActionFailure()->message,
                      u"Close report.txt before ejecting Stick."_s);
            EXPECT_EQ(m_window->fileText(), text);
        } else {
            EXPECT_FALSE(m_window->fileActionFailure());
            // An editor on the stick must be closed and one in the home folder kept: the
            // comparison is expected to be false for the "no edits" row and true for the row under
            // /home.
            EXPECT_EQ(m_window->fileText() == text, QByteArray(test.file).startsWith("/home"));
        }
        if (test.saving) {
            // The eject was refused, so the write is the single held call, at index 0. Its task is
            // awaited before the next row replaces the window.
            m_disk.release(0);
            await(std::move(save));
        }
    }
}

TEST_F(EjectTest, WhatLooksAtTheVolumeIsReleasedBeforeTheEject)
{
    // Parks the eject after the window has let go of the volume but before the disk answers, which
    // is the moment checked below.
    m_disk.hold(Operation::ejectVolume, true);
    m_window->setFileViewer(FileViewer{fileURL("/media/Stick/docs/report.txt")});
    m_window->setSearch(
        std::make_shared<SearchViewModel>(fileURL("/media/Stick/"), false, m_disk.client()));
    auto report = std::make_shared<DiskSpaceModel>(fileURL("/media/Stick/docs/"));
    m_window->right().setDiskSpace(report);
    // The quick view shows, in the right panel, the file under the left panel's cursor.
    m_window->setQuickViewPresented(true);
    ASSERT_EQ(m_window->quickViewURL(), fileURL("/media/Stick/docs/report.txt"));

    QCoro::Task<> ejecting = m_window->ejectVolumeButtonTapped(stick());
    QSignalSpy availability(m_window.get(), &VarnelViewModel::availabilityChanged);
    // The eject call may come after some turns of the event loop, so the loop tests the held count
    // and uses the signal just to wake up.
    while (m_disk.heldCount() == 0)
        ASSERT_TRUE(availability.wait());
    EXPECT_FALSE(m_window->isQuickViewPresented());
    EXPECT_FALSE(m_window->fileViewer());
    EXPECT_FALSE(m_window->search());
    EXPECT_EQ(m_window->right().diskSpace(), nullptr);

    // While it runs, a second tap and a file action do nothing.
    await(m_window->ejectVolumeButtonTapped(stick()));
    // The held first call is already counted, so one means that the second tap reached no disk
    // operation.
    EXPECT_EQ(ejects(), 1);
    EXPECT_FALSE(m_window->canBeginFileAction());
    m_window->beginFileAction(PendingFileAction::Kind::copy);
    EXPECT_FALSE(m_window->pendingFileAction());

    m_disk.release(0);
    await(std::move(ejecting));
    // Once the eject is answered, the busy state must be lifted again.
    EXPECT_TRUE(m_window->canBeginFileAction());
}

TEST_F(EjectTest, AQuickViewOfAnotherVolumeStaysOpen)
{
    // The quick view follows the active panel's cursor, here b.txt in the home folder as SetUp
    // left it, so it doesn't touch the stick.
    m_window->setActiveSide(PanelSide::right);
    m_window->setQuickViewPresented(true);
    await(m_window->ejectVolumeButtonTapped(stick()));
    EXPECT_TRUE(m_window->isQuickViewPresented());
}

TEST_F(EjectTest, PanelsOnTheVolumeGoHomeAndTheOthersKeepTheirPlace)
{
    // The right panel shows a search listing of a folder on the stick.
    await(m_window->right().reload(Anchor::top(), folder("/media/Stick/docs/")));
    // The search listing is of the folder the panel is in, so the reload onto the stick has to
    // come first.
    m_window->right().showSearchResults(u"*"_s, {searchHit("/media/Stick/docs/report.txt")});
    m_disk.setListing(folder("/elsewhere/"), listing({"c.txt", "d.txt"}, true));
    setMounted(false);
    await(m_window->ejectVolumeButtonTapped(stick()));
    // Both kinds of panel end in the built-in home folder with the cursor on its first entry,
    // a.txt.
    for (FilePanelViewModel *panel : {&m_window->left(), &m_window->right()}) {
        ASSERT_TRUE(panel->location().directoryURL());
        EXPECT_EQ(panel->location().directoryURL()->path(), u"/home/u/"_s);
        EXPECT_EQ(panel->cursorID(), u"a.txt"_s);
    }

    // A panel elsewhere keeps its folder and cursor and loses the volume's button.
    SetUp();
    // Moves the left panel off the stick too, so neither panel has to go home in this half.
    await(m_window->left().reload(Anchor::top(), folder("/home/u/")));
    m_disk.setListing(folder("/elsewhere/"), listing({"c.txt", "d.txt"}, true));
    await(m_window->right().reload(Anchor::top(), folder("/elsewhere/")));
    // The second entry is chosen on purpose: a cursor reset to the top would be on c.txt and fail
    // the check below.
    m_window->right().setCursorID(u"d.txt"_s);
    // setMounted covers just the fixture's two folders, so this one needs its own listing without
    // the stick.
    m_disk.setListing(folder("/elsewhere/"), listing({"c.txt", "d.txt"}, false));
    setMounted(false);
    await(m_window->ejectVolumeButtonTapped(stick()));
    EXPECT_EQ(m_window->right().location().directoryURL()->path(), u"/elsewhere/"_s);
    EXPECT_EQ(m_window->right().cursorID(), u"d.txt"_s);
    // Root alone is left, which shows that the panel was loaded again although it stayed in place.
    EXPECT_EQ(m_window->right().volumes().size(), 1);
}

TEST_F(EjectTest, FailuresShowTheSystemsWordsAndACancellationNothing)
{
    // SetUp has already made loads, so the test compares with this count: an eject that fails or
    // is cancelled must not reload the panels.
    const qsizetype loadsBefore = m_disk.calls(Operation::load).size();
    m_disk.setFailure(Operation::ejectVolume,
                      std::make_exception_ptr(DiskActionError(u"target is busy"_s)));
    await(m_window->ejectVolumeButtonTapped(stick()));
    ASSERT_TRUE(m_window->fileActionFailure());
    EXPECT_EQ(m_window->fileActionFailure()->message, u"target is busy"_s);
    EXPECT_EQ(m_disk.calls(Operation::load).size(), loadsBefore);

    // Clears the first failure, so the check below tells whether the cancellation set one.
    m_window->setFileActionFailure(std::nullopt);
    m_disk.setFailure(Operation::ejectVolume, std::make_exception_ptr(OperationCancelled()));
    await(m_window->ejectVolumeButtonTapped(stick()));
    EXPECT_FALSE(m_window->fileActionFailure());
    EXPECT_EQ(m_disk.calls(Operation::load).size(), loadsBefore);
    EXPECT_TRUE(m_window->canBeginFileAction());
}

TEST(EjectLive, APanelInsideAnEjectedVolumeMovesHome)
{
    const TestTree tree({"volume/"});
    const QByteArray mountPoint = tree.path("volume");
    // GIO shows a ramfs below the home folder and can unmount it.
    if (!isRoot() || ::mount("ramfs", mountPoint.constData(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "mounting needs root";
    // The guard owns the mount, not the byte array: its deleter unmounts the path on every way out
    // from here. It is declared after the tree and mountPoint, so it runs while the path still
    // exists and before the tree goes. MNT_DETACH detaches the mount even if something still uses
    // it.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray *)> unmount(
        &mountPoint, [](const QByteArray *path) { ::umount2(path->constData(), MNT_DETACH); });
    // Written after the mount, so the file lies inside the mounted volume and not in the folder
    // beneath it.
    tree.write("volume/inside.txt", "x");

    ScopedDependencies dependencies(Dependencies::test());
    dependencies->diskClient = DiskClient::live();
    bootstrapDatabase(*dependencies);
    VarnelViewModel window;
    await(window.left().reload(Anchor::top(), PanelLocation::directory(tree.url("volume/"))));
    const VolumeItem volume{.id = QString::fromUtf8(mountPoint),
                            .url = tree.url("volume/"),
                            .name = u"volume"_s,
                            .capacity = std::nullopt,
                            .canEject = true};
    await(window.ejectVolumeButtonTapped(volume));
    EXPECT_FALSE(window.fileActionFailure()) << window.fileActionFailure()->message.toStdString();
    ASSERT_TRUE(window.left().location().directoryURL());
    // With the live client the home folder depends on the machine, so the test checks that the
    // panel left the mount point and not where it went.
    EXPECT_FALSE(
        window.left().location().directoryURL()->path().startsWith(QString::fromUtf8(mountPoint)));
}

} // namespace
} // namespace Bifold::Testing
