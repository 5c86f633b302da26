#pragma once

#include "Help/HelpSection.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace Bifold {

// The Settings, About and Keyboard Shortcuts windows of the process, at most one of each. A
// window is made when it is first opened; opening it again shows, raises and activates the
// same window. Closing one by its title bar only hides it. Settings (480 x 280) and About (320
// wide) are fixed to their content; Keyboard Shortcuts starts at 720 x 640 and can be resized.
class AuxiliaryWindows
{
public:
    static constexpr QSize keyboardShortcutsSize{720, 640};

    // `helpSections` gives the help document's sections when Keyboard Shortcuts is first made.
    explicit AuxiliaryWindows(
        std::function<QList<HelpSection>()> helpSections = defaultHelpSections);
    ~AuxiliaryWindows();

    AuxiliaryWindows(const AuxiliaryWindows &) = delete;
    AuxiliaryWindows &operator=(const AuxiliaryWindows &) = delete;

    // Opens the window with the identifier (SettingsWindow::id, AboutWindow::id or
    // KeyboardShortcutsWindow::id); any other identifier is a programmer error.
    void open(QStringView windowID);
    // The window with the identifier once it was made, else null.
    [[nodiscard]] QWidget *window(QStringView windowID) const;
    // Closes every window that is open, as when the last main window closes.
    void closeAll();

private:
    static QList<HelpSection> defaultHelpSections();
    [[nodiscard]] std::unique_ptr<QWidget> make(QStringView windowID) const;

    std::function<QList<HelpSection>()> m_helpSections;
    std::map<QString, std::unique_ptr<QWidget>, std::less<>> m_windows;
};

} // namespace Bifold
