#pragma once

#include "Bifold/Views/Window/AuxiliaryWindows.h"
#include "Help/HelpSection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QMainWindow;
class QWidget;

namespace Bifold {

class MainWindow;

// The running program once its database is prepared: its main windows, each a QMainWindow with
// its own window content (and so its own window model over the one database) and the menu
// commands, and the Settings, About and Keyboard Shortcuts windows they share.
//
// The program runs while a main window is open: when the last one closes, the auxiliary
// windows close and the event loop ends with the status 0. A main window that shows a sheet or
// an alert refuses to close and comes to the front with it, and Quit then closes nothing, so
// no sheet's work is lost.
class BifoldApp final : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize mainWindowSize{1200, 720};

    struct Options
    {
        // Makes the content of a new main window; a VarnelView when not given.
        std::function<QWidget *()> makeContent;
        // The help document's sections for Keyboard Shortcuts; Help::sections() when not given.
        std::function<QList<HelpSection>()> helpSections;
        // Ends the event loop once the last main window has closed; QCoreApplication::exit(0)
        // when not given.
        std::function<void()> quit;
    };

    // Names the application "bifold" (organization and application name, so one settings
    // file, and the desktop file name), "Bifold" for display, gives it the program's version
    // and its window icon from the main module's resources. Once, right after the
    // QApplication is made and before any window.
    static void describeApplication();

    // Makes no window yet: newWindow() makes the first.
    explicit BifoldApp(Options options = {});
    // Deletes the main windows that are still there.
    ~BifoldApp() override;

    BifoldApp(const BifoldApp &) = delete;
    BifoldApp &operator=(const BifoldApp &) = delete;

    // Makes, shows and activates another main window, titled "Bifold", 1200 x 720.
    QMainWindow *newWindow();
    // Closes every main window, and so ends the program, unless one of them shows a sheet or
    // an alert: then each such window comes to the front and none closes.
    void quit();

    // The main windows that are open, oldest first.
    [[nodiscard]] QList<QMainWindow *> mainWindows() const;
    [[nodiscard]] AuxiliaryWindows &auxiliaryWindows() noexcept { return m_auxiliaryWindows; }

private:
    void mainWindowClosed(MainWindow *window);

    Options m_options;
    AuxiliaryWindows m_auxiliaryWindows;
    QList<QPointer<MainWindow>> m_mainWindows;
};

} // namespace Bifold
