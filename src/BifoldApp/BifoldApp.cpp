/*
 * Ties the life of the program to its list of main windows. Each new window joins the list and
 * reports its closing through a signal, which takes it off again; when the list runs empty, the
 * auxiliary windows close and the quit option runs. Quit itself only closes windows and so ends
 * the program by that same path.
 */
#include "BifoldApp.h"

#include "Bifold/Views/BifoldBundle.h"
#include "Bifold/Views/BifoldCommands.h"
#include "Bifold/Views/VarnelView.h"
#include "Help/Help.h"
#include "MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>

#include <optional>

namespace Bifold {

namespace {

constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : iconSizes) {
        const std::optional<QString> path =
            bifoldBundle().resourcePath(QStringLiteral("AppIcon-%1").arg(size), u"png");
        // A missing size stops a build with assertions; without them that size is left out and the
        // icon keeps the others.
        Q_ASSERT_X(path.has_value(), "applicationIcon", "the main bundle holds every icon size");
        if (path)
            icon.addFile(*path, QSize(size, size));
    }
    return icon;
}

} // namespace

void BifoldApp::describeApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("bifold"));
    QCoreApplication::setApplicationName(QStringLiteral("bifold"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BIFOLD_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Bifold"));
    QGuiApplication::setDesktopFileName(QStringLiteral("bifold"));
    QApplication::setWindowIcon(applicationIcon());
}

// The second initializer must read m_options, not options, which has been moved from by then; this
// relies on m_options being declared first.
BifoldApp::BifoldApp(Options options)
    : m_options(std::move(options))
    , m_auxiliaryWindows(m_options.helpSections
                             ? m_options.helpSections
                             : std::function<QList<HelpSection>()>(Help::sections))
{
    // Filled in here because calling an empty std::function throws; the later calls need no check.
    if (!m_options.makeContent)
        m_options.makeContent = [] { return new VarnelView; };
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::exit(0); };
    // Qt would also wait for the auxiliary windows; the program ends instead when its last
    // main window closes (mainWindowClosed).
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// A window that is already gone has left a null QPointer, and deleting null does nothing.
BifoldApp::~BifoldApp()
{
    for (const QPointer<MainWindow> &window : std::as_const(m_mainWindows))
        delete window.data();
}

QMainWindow *BifoldApp::newWindow()
{
    auto *window = new MainWindow(m_options.makeContent());
    window->setWindowTitle(QStringLiteral("Bifold"));
    window->resize(mainWindowSize);
    BifoldCommands{
        .newWindow = [this] { newWindow(); },
        .closeWindow = [window] { window->close(); },
        .quit = [this] { quit(); },
        .openWindow = [this](QStringView windowID) { m_auxiliaryWindows.open(windowID); },
    }
        .install(window->menuBar());
    // The signal carries no argument, so the lambda captures which window closed.
    connect(window, &MainWindow::closed, this, [this, window] { mainWindowClosed(window); });
    m_mainWindows.append(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void BifoldApp::quit()
{
    // Ask every window first: closing some and then meeting a sheet would leave the program
    // half quit.
    bool isRefused = false;
    // The loop goes on after the first refusal, so that each window with a sheet comes forward:
    // with three windows and a sheet on the second, none closes.
    for (const QPointer<MainWindow> &window : std::as_const(m_mainWindows)) {
        if (QWidget *sheet = window ? window->shownSheet() : nullptr) {
            window->bringForward(sheet);
            isRefused = true;
        }
    }
    if (isRefused)
        return;
    // Iterates over a copy, because closing a window runs mainWindowClosed at once, which removes
    // the entry from m_mainWindows and would invalidate the loop.
    const QList<QPointer<MainWindow>> windows = m_mainWindows;
    for (const QPointer<MainWindow> &window : windows) {
        if (window)
            window->close();
    }
}

QList<QMainWindow *> BifoldApp::mainWindows() const
{
    QList<QMainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_mainWindows)
        windows.append(window.data());
    return windows;
}

void BifoldApp::mainWindowClosed(MainWindow *window)
{
    // A window no longer listed removes 0 entries, so a repeated signal can't end the program
    // twice. With two windows open, the first close leaves one entry and returns here; the second
    // empties the list and goes on.
    if (m_mainWindows.removeAll(window) == 0 || !m_mainWindows.isEmpty())
        return;
    m_auxiliaryWindows.closeAll();
    m_options.quit();
}

} // namespace Bifold
