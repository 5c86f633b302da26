/*
 * Checks the menu bar that BifoldCommands installs, both as a list of titles with shortcuts and by
 * what its actions call. The fixture fills the callbacks with ones that only append a name to
 * m_calls, so the order and number of calls can be compared with a plain list. The commands are
 * reached by keys sent to the window and by triggering the actions. Their shortcuts are also held
 * against VarnelKeyMonitor, so that the two do not claim the same key.
 */
#include "Bifold/Views/BifoldCommands.h"

#include "Bifold/Views/Window/VarnelKeyMonitor.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

// The titles of a menu's entries, a separator as "-", with their shortcuts after a tab.
QStringList entries(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            result.append(QStringLiteral("-"));
        else if (action->shortcut().isEmpty())
            result.append(action->text());
        else
            result.append(action->text() + u'\t' +
                          action->shortcut().toString(QKeySequence::PortableText));
    }
    return result;
}

class BifoldCommandsTest : public testing::Test
{
protected:
    BifoldCommandsTest()
    {
        // This object ends with the constructor, while the actions fire later in the tests, so the
        // menus may not depend on it.
        BifoldCommands commands;
        commands.newWindow = [this] { m_calls.append(QStringLiteral("newWindow")); };
        // Closing is only recorded; the window stays open and can take the next key.
        commands.closeWindow = [this] { m_calls.append(QStringLiteral("closeWindow")); };
        commands.quit = [this] { m_calls.append(QStringLiteral("quit")); };
        commands.openWindow = [this](QStringView id) { m_calls.append(id.toString()); };
        commands.install(m_window.menuBar());
        m_window.resize(400, 300);
    }

    QMainWindow m_window;
    QStringList m_calls;
};

TEST_F(BifoldCommandsTest, MenuBarHoldsFileAndHelpWithTheirShortcutsAndNoCtrlQ)
{
    const QList<QAction *> menus = m_window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("File"));
    // An entry without a tab, such as Quit, has no shortcut.
    EXPECT_EQ(
        entries(menus[0]->menu()),
        (QStringList{QStringLiteral("New Window\tCtrl+N"), QStringLiteral("Close Window\tCtrl+W"),
                     QStringLiteral("Settings\u2026\tCtrl+,"), QStringLiteral("Quit")}));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Help"));
    EXPECT_EQ(entries(menus[1]->menu()), (QStringList{QStringLiteral("About"), QStringLiteral("-"),
                                                      QStringLiteral("Keyboard Shortcuts")}));
    // No menu shortcut takes a window key from the panels, and Ctrl+Q stays the quick view.
    for (const QAction *action : m_window.findChildren<QAction *>()) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            // Only the first key of a sequence is tested: Ctrl+N becomes a press of N with the
            // Control modifier.
            const QKeyCombination combination = shortcut[0];
            const QKeyEvent press(QEvent::KeyPress, combination.key(),
                                  combination.keyboardModifiers());
            // An empty result means that the monitor leaves the key to the menu.
            EXPECT_EQ(VarnelKeyMonitor::keyFor(press), std::nullopt)
                << action->text().toStdString();
            EXPECT_NE(shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
    }
}

TEST_F(BifoldCommandsTest, EachCommandCallsItsCallbackFromTheMenuAndFromItsKeys)
{
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QTest::keyClick(m_window.windowHandle(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("newWindow"), QStringLiteral("closeWindow"),
                                    QStringLiteral("settings")}));

    // Cleared so that the second list holds the triggered actions alone.
    m_calls.clear();
    for (QAction *menu : m_window.menuBar()->actions()) {
        // Seven actions yield six calls, as the separator between the Help entries has no
        // callback.
        for (QAction *action : menu->menu()->actions())
            action->trigger();
    }
    EXPECT_EQ(m_calls,
              (QStringList{QStringLiteral("newWindow"), QStringLiteral("closeWindow"),
                           QStringLiteral("settings"), QStringLiteral("quit"),
                           QStringLiteral("about"), QStringLiteral("keyboard-shortcuts")}));
}

} // namespace
} // namespace Bifold
