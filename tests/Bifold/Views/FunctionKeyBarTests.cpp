/*
 * Checks the function key bar at three depths: the static table of buttons, a live bar in a window
 * of its own, and a bar bound to a window model. The first needs no widget and compares titles,
 * enabled states and action pointers. The second goes through BarWindow, which sends real key and
 * mouse events and records the name of each action that runs. The third changes the model, lets it
 * settle, and then reads the bar's flags, or works the bar and reads the model's prompt and
 * pending action.
 */
#include "Bifold/Views/Window/FunctionKeyBar.h"

#include "Bifold/ViewModel/NamePrompt.h"
#include "Bifold/ViewModel/PendingFileAction.h"
#include "WindowModelFixture.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace Bifold::Testing {
namespace {

using Flags = FunctionKeyBar::Flags;

// One true per flag, in declaration order, so every button is enabled in both its plain and its
// shifted form.
constexpr Flags allFlags{true, true, true, true, true, true, true, true, true};

// Reduces the buttons to their titles, so a comparison of labels does not also depend on the
// enabled states or the actions.
QStringList titles(const std::array<FunctionKeyBar::Button, FunctionKeyBar::buttonCount> &buttons)
{
    QStringList result;
    for (const auto &button : buttons)
        result.append(button.title);
    return result;
}

// F4, F6 and F7 change their title with Shift, while F3, F5 and F8 keep theirs. The flags are all
// set here because only the titles matter in this part.
TEST(FunctionKeyBarButtons, ShiftSwitchesTheMiddleThreeOnly)
{
    EXPECT_EQ(titles(FunctionKeyBar::buttons(false, allFlags)),
              (QStringList{u"F3 View"_s, u"F4 Edit"_s, u"F5 Copy"_s, u"F6 Move"_s,
                           u"F7 New Folder"_s, u"F8 Delete"_s}));
    EXPECT_EQ(titles(FunctionKeyBar::buttons(true, allFlags)),
              (QStringList{u"F3 View"_s, u"F4 New File"_s, u"F5 Copy"_s, u"F6 Rename"_s,
                           u"F7 Move to New Folder"_s, u"F8 Delete"_s}));

    // Each flag reaches its own button in its own form, and no other.
    using Field = bool Flags::*;
    using Actions = FunctionKeyBar::Actions;
    // One flag with the single button it must enable. Both the flag and the action are pointers to
    // members, so a row can name them without an object, and an action can be compared without
    // being called.
    struct Case
    {
        Field flag;
        bool shifted;
        size_t button;
        std::function<void()> Actions::*action;
    };
    // Twelve rows cover six buttons in two forms. View, Copy and Delete ignore Shift, so their
    // flag appears twice with the same action; the other buttons have a different flag and action
    // for each form.
    const Case cases[] = {
        {&Flags::canView, false, 0, &Actions::viewButtonTapped},
        {&Flags::canView, true, 0, &Actions::viewButtonTapped},
        {&Flags::canEdit, false, 1, &Actions::editButtonTapped},
        {&Flags::canCreateFile, true, 1, &Actions::newFileButtonTapped},
        {&Flags::canCopy, false, 2, &Actions::copyButtonTapped},
        {&Flags::canCopy, true, 2, &Actions::copyButtonTapped},
        {&Flags::canMove, false, 3, &Actions::moveButtonTapped},
        {&Flags::canRename, true, 3, &Actions::renameButtonTapped},
        {&Flags::canCreateFolder, false, 4, &Actions::newFolderButtonTapped},
        {&Flags::canMoveToNewFolder, true, 4, &Actions::moveToNewFolderButtonTapped},
        {&Flags::canDelete, false, 5, &Actions::deleteButtonTapped},
        {&Flags::canDelete, true, 5, &Actions::deleteButtonTapped},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << "button " << test.button << " shifted " << test.shifted);
        // The check relies on every flag being false by default, so that the one set next is the
        // only one on.
        Flags flags;
        flags.*test.flag = true;
        const auto buttons = FunctionKeyBar::buttons(test.shifted, flags);
        // All six buttons are looked at, not just the expected one. With canRename and Shift, for
        // example, index 3 must be enabled and the other five must not be, which catches a flag
        // wired to two buttons.
        for (size_t index = 0; index < buttons.size(); ++index)
            EXPECT_EQ(buttons[index].isEnabled, index == test.button);
        EXPECT_EQ(buttons[test.button].action, test.action);
    }
}

// The bar under a table, in a window of its own; every action is recorded by name.
struct BarWindow
{
    // Builds the window, shows it and gives the table the focus, so a test can start with input at
    // once. The recorders keep a pointer to this object, so a BarWindow has to stay where it was
    // constructed.
    BarWindow()
    {
        const auto record = [this](const char *name) {
            // The name is kept as a bare pointer, which works because each caller passes a string
            // literal that lives as long as the program.
            return [this, name] { calls.append(QString::fromUtf8(name)); };
        };
        bar = new FunctionKeyBar(FunctionKeyBar::Actions{
            .viewButtonTapped = record("view"),
            .editButtonTapped = record("edit"),
            .newFileButtonTapped = record("newFile"),
            .copyButtonTapped = record("copy"),
            .moveButtonTapped = record("move"),
            .renameButtonTapped = record("rename"),
            .deleteButtonTapped = record("delete"),
            .newFolderButtonTapped = record("newFolder"),
            .moveToNewFolderButtonTapped = record("moveToNewFolder"),
        });
        auto *layout = new QVBoxLayout(&widget);
        table = new QTableView(&widget);
        rows.setRowCount(2);
        rows.setColumnCount(1);
        table->setModel(&rows);
        layout->addWidget(table);
        // The bar was made without a parent; adding it to the window's layout makes the window its
        // parent and so its owner.
        layout->addWidget(bar);
        widget.resize(900, 400);
        widget.show();
        // The tests send input through the native window, which has to be on screen first. The
        // wait for activation below matters as well, since shortcuts and focus depend on an active
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        // The table starts with the focus so that the tests can tell whether a click or a key took
        // it away.
        table->setFocus();
    }

    // Children come back in the order they were added to the bar, and the tests rely on that
    // order: index 0 is F3 and index 5 is F8.
    [[nodiscard]] QList<QToolButton *> buttons() const
    {
        return bar->findChildren<QToolButton *>();
    }

    [[nodiscard]] QStringList shownTitles() const
    {
        QStringList result;
        for (const QToolButton *button : buttons())
            result.append(button->text() + (button->isEnabled() ? u""_s : u" (disabled)"_s));
        return result;
    }

    // The click goes to the window at the button's centre, not straight to the button, so Qt picks
    // the widget and applies its focus rules as it would for a user.
    void click(int index)
    {
        QToolButton *button = buttons().at(index);
        QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&widget, button->rect().center()));
    }

    [[nodiscard]] const QLabel *status() const { return bar->findChild<QLabel *>(); }

    QStringList calls;
    // Declared before the window so that it is destroyed after it: the table, a child of the
    // window, uses these rows as its model.
    QStandardItemModel rows;
    QWidget widget;
    QTableView *table = nullptr;
    FunctionKeyBar *bar = nullptr;
};

TEST(FunctionKeyBar, ShowsTheShiftedFormsWhileShiftIsHeld)
{
    BarWindow window;
    // Flags left out stay false. Edit is allowed and New File is not, so holding Shift must turn
    // F4 from enabled to disabled along with its title.
    window.bar->setFlags(Flags{.canView = true, .canEdit = true, .canCreateFile = false});
    EXPECT_EQ(
        window.shownTitles(),
        (QStringList{u"F3 View"_s, u"F4 Edit"_s, u"F5 Copy (disabled)"_s, u"F6 Move (disabled)"_s,
                     u"F7 New Folder (disabled)"_s, u"F8 Delete (disabled)"_s}));
    window.bar->setShiftHeld(true);
    EXPECT_EQ(window.shownTitles(),
              (QStringList{u"F3 View"_s, u"F4 New File (disabled)"_s, u"F5 Copy (disabled)"_s,
                           u"F6 Rename (disabled)"_s, u"F7 Move to New Folder (disabled)"_s,
                           u"F8 Delete (disabled)"_s}));
    window.bar->setShiftHeld(false);
    EXPECT_EQ(window.shownTitles().at(1), u"F4 Edit"_s);
}

TEST(FunctionKeyBar, FunctionKeysRunTheEnabledButtonsOnce)
{
    BarWindow window;
    QWindow *handle = window.widget.windowHandle();
    // No flags have been set yet, so the key must find its button disabled and record nothing.
    QTest::keyClick(handle, Qt::Key_F5);
    EXPECT_TRUE(window.calls.isEmpty());

    window.bar->setFlags(allFlags);
    for (const Qt::Key key :
         {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        QTest::keyClick(handle, key);
    // Comparing the whole list checks the order and also that no key ran its action twice.
    EXPECT_EQ(window.calls, (QStringList{u"view"_s, u"edit"_s, u"copy"_s, u"move"_s, u"newFolder"_s,
                                         u"delete"_s}));

    // Shifted function keys are window keys, never these shortcuts.
    window.calls.clear();
    // The bar is not told that Shift is held, so these keys arrive while it still shows the plain
    // forms. They must run neither the plain nor the shifted action.
    for (const Qt::Key key : {Qt::Key_F4, Qt::Key_F6, Qt::Key_F7})
        QTest::keyClick(handle, key, Qt::ShiftModifier);
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(window.widget.focusWidget(), window.table);
}

TEST(FunctionKeyBar, ClicksRunTheFormShownAndLeaveTheFocusInTheTable)
{
    BarWindow window;
    window.bar->setFlags(allFlags);
    window.bar->setShiftHeld(true);
    window.click(3);
    EXPECT_EQ(window.calls, QStringList{u"rename"_s});
    EXPECT_EQ(window.widget.focusWidget(), window.table);

    window.bar->setShiftHeld(false);
    for (int index = 0; index < FunctionKeyBar::buttonCount; ++index)
        window.click(index);
    // The list was not cleared after the shifted click, so its "rename" still stands in front of
    // the six plain actions.
    EXPECT_EQ(window.calls, (QStringList{u"rename"_s, u"view"_s, u"edit"_s, u"copy"_s, u"move"_s,
                                         u"newFolder"_s, u"delete"_s}));
    EXPECT_EQ(window.widget.focusWidget(), window.table);

    window.calls.clear();
    window.bar->setFlags({});
    // Index 2 is Copy, now disabled: the click still lands on it but must not reach the action.
    window.click(2);
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST(FunctionKeyBar, ShowsTheStatusLineOnlyWithAStatus)
{
    BarWindow window;
    EXPECT_FALSE(window.status()->isVisible());
    window.bar->setStatus(u"Copying\u2026"_s);
    EXPECT_TRUE(window.status()->isVisible());
    EXPECT_EQ(window.status()->text(), u"Copying\u2026"_s);
    // The status line sits above the buttons. Both positions are relative to the parent widget, so
    // the comparison assumes that the label and the button share one.
    EXPECT_LT(window.status()->geometry().bottom(), window.buttons().at(0)->geometry().top());
    window.bar->setStatus(std::nullopt);
    EXPECT_FALSE(window.status()->isVisible());
}

// Gives the tests that need a real window model their own suite name; the model and settle() come
// from the base class.
class FunctionKeyBarBinding : public WindowModelFixture
{};

TEST_F(FunctionKeyBarBinding, FollowsTheWindowModel)
{
    FunctionKeyBar bar({});
    bar.bind(*m_model);
    // The cursor is on a file and the other panel shows a folder.
    EXPECT_EQ(bar.flags(), allFlags);
    EXPECT_EQ(bar.flags(), FunctionKeyBar::flagsOf(*m_model));

    // A name prompt blocks every file action.
    m_model->setNamePrompt(NamePrompt::newFolder());
    // The model is changed first and the bar is read only after settling, here and in the steps
    // below.
    settle();
    EXPECT_EQ(bar.flags(), Flags{});

    m_model->setNamePrompt(std::nullopt);
    m_model->setFileActionStatus(u"Copying\u2026"_s);
    settle();
    EXPECT_EQ(bar.flags(), allFlags);
    EXPECT_EQ(bar.findChild<QLabel *>()->text(), u"Copying\u2026"_s);
    // This bar is never shown, so isVisible() would be false in any case. isHidden() tells whether
    // the label itself was hidden.
    EXPECT_FALSE(bar.findChild<QLabel *>()->isHidden());

    // Nothing under the cursor but "..": nothing to view, copy or rename; a folder is there.
    m_model->activePanel().setCursorID(u".."_s);
    settle();
    const Flags flags = bar.flags();
    EXPECT_FALSE(flags.canView);
    EXPECT_FALSE(flags.canEdit);
    EXPECT_FALSE(flags.canCopy);
    EXPECT_FALSE(flags.canMove);
    EXPECT_FALSE(flags.canRename);
    EXPECT_TRUE(flags.canCreateFolder);
    EXPECT_TRUE(flags.canCreateFile);
}

TEST_F(FunctionKeyBarBinding, ActsOnTheWindowModel)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The actions and the flags come from the same model, so a click changes the state that then
    // decides what is enabled.
    auto *bar = new FunctionKeyBar(FunctionKeyBar::actionsFor(*m_model));
    layout->addWidget(bar);
    bar->bind(*m_model);
    window.resize(900, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto click = [&](int index) {
        QToolButton *button = bar->findChildren<QToolButton *>().at(index);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&window, button->rect().center()));
    };

    // Shift and the fourth button: the rename prompt for the file under the cursor.
    bar->setShiftHeld(true);
    click(3);
    EXPECT_EQ(m_model->namePrompt(), NamePrompt::rename(fileURL("/home/u/a.txt")));
    EXPECT_EQ(m_model->nameDraft(), u"a.txt"_s);
    EXPECT_EQ(m_model->pendingFileAction(), std::nullopt);

    // F5 asks to copy the file into the other panel's folder, once the prompt is gone.
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    // The rename prompt opened above is still set, so the key must leave no pending action.
    EXPECT_EQ(m_model->pendingFileAction(), std::nullopt);
    m_model->setNamePrompt(std::nullopt);
    settle();
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    // Stops the test here if nothing is pending, because the next lines read the value.
    ASSERT_TRUE(m_model->pendingFileAction().has_value());
    EXPECT_EQ(m_model->pendingFileAction()->kind, PendingFileAction::Kind::copy);
    EXPECT_EQ(m_model->pendingFileAction()->sources, QList{fileURL("/home/u/a.txt")});

    // New Folder opens an empty name prompt only while a folder can be made.
    m_model->setPendingFileAction(std::nullopt);
    // Without Shift, index 4 is New Folder again; with it, the click would ask to move the file
    // into a new folder.
    bar->setShiftHeld(false);
    settle();
    click(4);
    EXPECT_EQ(m_model->namePrompt(), NamePrompt::newFolder());
    EXPECT_TRUE(m_model->nameDraft().isEmpty());
}

} // namespace
} // namespace Bifold::Testing
