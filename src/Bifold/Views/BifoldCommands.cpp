/*
 * Fills a menu bar with two menus and ties each action to a callback given by the window. Every
 * entry passes through one helper, and entries that open an auxiliary window first have its
 * identifier bound into a callback without arguments. The callbacks must be set before install()
 * runs, because the actions keep copies made at that time.
 */
#include "BifoldCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace Bifold {

namespace {

QString text(const char *english)
{
    return QCoreApplication::translate("BifoldCommands", english);
}

QAction *addCommand(QMenu *menu, const QString &title, const std::function<void()> &run,
                    const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(title);
    action->setShortcut(shortcut);
    // Nothing is moved into an application menu, on any desktop.
    action->setMenuRole(QAction::NoRole);
    // The menu is the context object, so the connection ends with it, and the lambda owns its copy
    // of the callback.
    QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
    return action;
}

} // namespace

void BifoldCommands::install(QMenuBar *menuBar) const
{
    Q_ASSERT_X(menuBar != nullptr, "BifoldCommands::install", "needs a menu bar");
    Q_ASSERT_X(newWindow && closeWindow && quit && openWindow, "BifoldCommands::install",
               "every command needs its callback");
    // Captured by value, so the result does not refer back to this struct.
    const auto opening = [open = openWindow](QStringView windowID) {
        return [open, windowID] { open(windowID); };
    };

    QMenu *file = menuBar->addMenu(text("File"));
    addCommand(file, text("New Window"), newWindow, QKeySequence(Qt::CTRL | Qt::Key_N));
    addCommand(file, text("Close Window"), closeWindow, QKeySequence(Qt::CTRL | Qt::Key_W));
    addCommand(file, text("Settings…"), opening(SettingsWindow::id),
               QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addCommand(file, text("Quit"), quit);

    QMenu *help = menuBar->addMenu(text("Help"));
    addCommand(help, text("About"), opening(AboutWindow::id));
    help->addSeparator();
    addCommand(help, text("Keyboard Shortcuts"), opening(KeyboardShortcutsWindow::id));
}

} // namespace Bifold
