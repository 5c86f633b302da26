#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace Bifold::Testing {

// The action of a main window's menu with the title, null when there is none.
[[nodiscard]] inline QAction *menuCommand(const QMainWindow *window, const QString &title)
{
    for (QAction *menu : window->menuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

} // namespace Bifold::Testing
