/*
 * Sends window keys to a window model through dispatchWindowKey and checks both the returned bool,
 * which tells whether the window used the key, and the change in the model. Each test starts from
 * the fixture's model: both panels on /home/u/, the cursor on a.txt. Where a key must have no
 * effect, the tests compare a Snapshot from before it with one from after it, and call settle() in
 * between so that late change signals have run. Besides the plain window, the tests cover the
 * states that hold keys back: the open launcher, the Full Disk Access offer and a sheet.
 */
#include "Bifold/Views/Window/WindowKeyDispatch.h"

#include "Bifold/ViewModel/NamePrompt.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "WindowModelFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Bifold::Testing {
namespace {

using Key = VarnelKeyMonitor::Key;

// The launcher and offer tests loop over this list. C++ cannot enumerate an enum's values, so a
// key added to the enum must be added here by hand or those two tests skip it.
constexpr Key allKeys[] = {
    Key::tab,          Key::backspace,      Key::space,           Key::insert,
    Key::selectAll,    Key::unselectAll,    Key::invertSelection, Key::selectMask,
    Key::unselectMask, Key::rename,         Key::newFile,         Key::moveToNewFolder,
    Key::search,       Key::sameFolderLeft, Key::sameFolderRight, Key::quickView,
    Key::escape,       Key::spotlight};

// What a key may change in the window, read before and after it.
struct Snapshot
{
    PanelSide activeSide;
    QSet<QString> leftMarks;
    std::optional<QString> leftCursor;
    bool hasPrompt;
    bool hasMask;
    bool hasSearch;
    bool isQuickViewPresented;
    bool leftShowsReport;
    bool rightShowsReport;
    // Counts the listings asked of the scripted disk, so a reload that ends with the same folder
    // and marks still shows up as a change.
    qsizetype loads;

    // Compares each field, so a new field takes part in the comparison once snapshotOf fills it.
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

class WindowKeyDispatch : public WindowModelFixture
{
protected:
    // The values are matched to the Snapshot fields by position, and several neighbours are plain
    // bools, so a swapped pair would still compile. Keep the order of the struct.
    [[nodiscard]] Snapshot snapshotOf(const VarnelViewModel &window) const
    {
        return Snapshot{window.activeSide(),
                        window.left().selectedIDs(),
                        window.left().cursorID(),
                        window.namePrompt().has_value(),
                        window.maskMode().has_value(),
                        window.search() != nullptr,
                        window.isQuickViewPresented(),
                        window.left().diskSpace() != nullptr,
                        window.right().diskSpace() != nullptr,
                        m_disk.requests().size()};
    }

    // Puts the report straight on the given panel, so a test can have one in the inactive panel
    // too.
    static void showReport(FilePanelViewModel &panel)
    {
        panel.setDiskSpace(std::make_shared<DiskSpaceModel>(fileURL("/home/u/sub/")));
    }
};

TEST_F(WindowKeyDispatch, EachKeyReachesItsOperation)
{
    struct Case
    {
        Key key;
        // Runs right after the dispatch with no event processing in between, so the operation must
        // show in the model by the time dispatchWindowKey returns.
        std::function<bool(const VarnelViewModel &)> done;
    };
    // Holds the keys that work from the starting state. Backspace, Unselect All, the two
    // same-folder keys and Escape are left to separate steps, because they need a mark, another
    // active panel or something to close first, or are checked against the disk's requests.
    const Case cases[] = {
        {Key::tab, [](const auto &w) { return w.activeSide() == PanelSide::right; }},
        {Key::space, [](const auto &w) { return w.left().selectedIDs().contains(u"a.txt"_s); }},
        {Key::insert, [](const auto &w) { return w.left().selectedIDs().contains(u"a.txt"_s); }},
        {Key::selectAll, [](const auto &w) { return !w.left().selectedIDs().isEmpty(); }},
        {Key::invertSelection, [](const auto &w) { return !w.left().selectedIDs().isEmpty(); }},
        {Key::selectMask, [](const auto &w) { return w.maskMode() == SelectionMaskMode::select; }},
        {Key::unselectMask,
         [](const auto &w) { return w.maskMode() == SelectionMaskMode::unselect; }},
        {Key::rename,
         [](const auto &w) {
             // Nothing is marked in a fresh model, so the file to rename comes from the cursor.
             return w.namePrompt() == NamePrompt::rename(fileURL("/home/u/a.txt"));
         }},
        {Key::newFile,
         [](const auto &w) {
             return w.namePrompt() == NamePrompt::newFile() && w.nameDraft().isEmpty();
         }},
        {Key::moveToNewFolder,
         [](const auto &w) {
             return w.namePrompt() && std::holds_alternative<NamePrompt::MoveSelectedToNewFolder>(
                                          w.namePrompt()->value());
         }},
        {Key::search, [](const auto &w) { return w.search() != nullptr; }},
        {Key::quickView, [](const auto &w) { return w.isQuickViewPresented(); }},
        {Key::spotlight, [](const auto &w) { return w.isSpotlightPresented(); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(static_cast<int>(test.key));
        // A new model for each key: a prompt, mask sheet or launcher left open by one case would
        // change what the next key does.
        const auto window = makeModel();
        EXPECT_TRUE(dispatchWindowKey(*window, test.key));
        EXPECT_TRUE(test.done(*window));
    }

    // Unselect All after a mark; Backspace lists the parent in the panel active when it came.
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::space));
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::unselectAll));
    EXPECT_TRUE(m_model->left().selectedIDs().isEmpty());
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::backspace));
    // No events are processed after the key, so the request for the parent must be made, and the
    // panel's location changed, within the dispatch itself.
    EXPECT_EQ(m_disk.requests().last(), folder("/home/"));
    EXPECT_EQ(m_model->left().location(), folder("/home/"));
}

TEST_F(WindowKeyDispatch, SameFolderKeysStartFromTheActiveSource)
{
    // The right panel is active and lists the same folder: the left one only becomes active.
    m_model->setActiveSide(PanelSide::right);
    QSignalSpy activated(m_model.get(), &VarnelViewModel::activeSideChanged);
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::sameFolderLeft));
    // The signal may come during the dispatch or later from the event loop. The count is read
    // first because wait() sees only signals that arrive after it is called.
    ASSERT_TRUE(activated.count() > 0 || activated.wait());
    EXPECT_EQ(m_model->activeSide(), PanelSide::left);

    // Without this the signal from the first key would satisfy the next check before the right
    // panel is active again.
    activated.clear();
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::sameFolderRight));
    ASSERT_TRUE(activated.count() > 0 || activated.wait());
    EXPECT_EQ(m_model->activeSide(), PanelSide::right);
}

TEST_F(WindowKeyDispatch, SwallowsEveryKeyButTheLauncherKeyWhileTheLauncherIsOpen)
{
    ASSERT_TRUE(dispatchWindowKey(*m_model, Key::spotlight));
    ASSERT_TRUE(m_model->isSpotlightPresented());
    // Gives Escape and the Quick View key something to change: if either got past the launcher,
    // isQuickViewPresented would turn false and the snapshots would differ.
    m_model->setQuickViewPresented(true);
    const Snapshot before = snapshotOf(*m_model);
    for (const Key key : allKeys) {
        if (key == Key::spotlight)
            continue;
        SCOPED_TRACE(static_cast<int>(key));
        // Swallowed means reported as used, so nothing else gets the key, while the window stays
        // as it was.
        EXPECT_TRUE(dispatchWindowKey(*m_model, key));
        settle();
        EXPECT_EQ(snapshotOf(*m_model), before);
        EXPECT_TRUE(m_model->isSpotlightPresented());
    }
    // The launcher key still reaches the launcher: pressed again it closes it.
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::spotlight));
    EXPECT_FALSE(m_model->isSpotlightPresented());
}

TEST_F(WindowKeyDispatch, PassesEveryKeyButTheLauncherKeyToTheOffer)
{
    m_model->setFullDiskAccessOfferPresented(true);
    const Snapshot before = snapshotOf(*m_model);
    for (const Key key : allKeys) {
        if (key == Key::spotlight)
            continue;
        SCOPED_TRACE(static_cast<int>(key));
        // The opposite answer to the launcher's: false lets the key travel on to the offer, though
        // the window must not change here either.
        EXPECT_FALSE(dispatchWindowKey(*m_model, key));
        settle();
        EXPECT_EQ(snapshotOf(*m_model), before);
    }
    // The launcher key is used, though no launcher opens over the offer.
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::spotlight));
    EXPECT_FALSE(m_model->isSpotlightPresented());
}

TEST_F(WindowKeyDispatch, EscapeAndQuickViewPassWhenTheyHaveNothingToDo)
{
    // Nothing to close.
    EXPECT_FALSE(dispatchWindowKey(*m_model, Key::escape));

    // A report in the inactive panel only is closed.
    showReport(m_model->right());
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::escape));
    EXPECT_EQ(m_model->right().diskSpace(), nullptr);

    // Under a sheet both keys go on to it, and change nothing.
    m_model->setQuickViewPresented(true);
    m_model->setNamePrompt(NamePrompt::newFolder());
    EXPECT_FALSE(dispatchWindowKey(*m_model, Key::escape));
    EXPECT_FALSE(dispatchWindowKey(*m_model, Key::quickView));
    EXPECT_TRUE(m_model->isQuickViewPresented());
    m_model->setNamePrompt(std::nullopt);
    // The same key now closes Quick View. That proves the false above came from the open prompt
    // and not from a lack of things to close.
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::escape));
    EXPECT_FALSE(m_model->isQuickViewPresented());
}

TEST_F(WindowKeyDispatch, NewFileIsUsedAlsoWhenNoFolderCanBeMade)
{
    showReport(m_model->left());
    settle();
    // Guards the set-up: with a report in the active panel no folder can be made. Otherwise the
    // missing prompt below would prove nothing.
    ASSERT_FALSE(m_model->canCreateFolder());
    // The key counts as used even though it opens no prompt, so it does not go on to another
    // handler.
    EXPECT_TRUE(dispatchWindowKey(*m_model, Key::newFile));
    EXPECT_FALSE(m_model->namePrompt().has_value());
}

} // namespace
} // namespace Bifold::Testing
