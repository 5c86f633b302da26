#pragma once

#include <QStringView>

#include <functional>

class QMenuBar;

namespace Bifold {

// The identifiers by which the menu commands open the auxiliary windows.
struct SettingsWindow
{
    static constexpr QStringView id = u"settings";
};
struct AboutWindow
{
    static constexpr QStringView id = u"about";
};
struct KeyboardShortcutsWindow
{
    static constexpr QStringView id = u"keyboard-shortcuts";
};

// The menu commands of a main window, each carried out by the callback the window gives.
//
// "File": "New Window" (Ctrl+N), "Close Window" (Ctrl+W), "Settings…" (Ctrl+,) and "Quit"
// (no shortcut: Ctrl+Q is a window key); "Help": "About", a separator and "Keyboard Shortcuts".
// There is no Edit menu: text fields bring their own editing keys, and a menu's Ctrl+A would
// take Select All from the panels.
struct BifoldCommands
{
    std::function<void()> newWindow;
    std::function<void()> closeWindow;
    std::function<void()> quit;
    // Opens the auxiliary window with one of the identifiers above.
    std::function<void(QStringView windowID)> openWindow;

    // Adds the two menus to the menu bar; their actions call the callbacks while the menu bar
    // lives.
    void install(QMenuBar *menuBar) const;
};

} // namespace Bifold
