/*
 * Makes the secondary windows on demand and keeps them in a map keyed by identifier. open() looks
 * the identifier up, lets make() build the window on a miss, and then brings the stored widget to
 * the front. The map owns the windows, so closing one leaves its entry in place for the next
 * open().
 */
#include "AuxiliaryWindows.h"

#include "Bifold/Views/AboutView.h"
#include "Bifold/Views/BifoldCommands.h"
#include "Bifold/Views/KeyboardShortcutsView.h"
#include "Help/Help.h"
#include "Settings/Views/SettingsView.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace Bifold {

namespace {

QString text(const char *english)
{
    return QCoreApplication::translate("AuxiliaryWindows", english);
}

enum class Sizing { content, free };

// The layout makes the content a child of the new window, so destroying the window deletes the
// content too.
std::unique_ptr<QWidget> windowAround(QWidget *content, const QString &title, Sizing sizing)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // SetFixedSize holds the window at the layout's size hint, so the user cannot resize it; a
    // free window keeps Qt's default constraint.
    if (sizing == Sizing::content)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    return window;
}

} // namespace

AuxiliaryWindows::AuxiliaryWindows(std::function<QList<HelpSection>()> helpSections)
    : m_helpSections(std::move(helpSections))
{}

// Defined here, where QWidget is a complete type, because the map's unique_ptr values need that to
// delete their windows.
AuxiliaryWindows::~AuxiliaryWindows() = default;

QList<HelpSection> AuxiliaryWindows::defaultHelpSections()
{
    return Help::sections();
}

std::unique_ptr<QWidget> AuxiliaryWindows::make(QStringView windowID) const
{
    if (windowID == SettingsWindow::id)
        return windowAround(new SettingsView, text("Settings"), Sizing::content);
    if (windowID == AboutWindow::id)
        return windowAround(new AboutView, text("About"), Sizing::content);
    Q_ASSERT_X(windowID == KeyboardShortcutsWindow::id, "AuxiliaryWindows::open",
               "no auxiliary window has this identifier");
    auto window = windowAround(new KeyboardShortcutsView(m_helpSections()),
                               text("Keyboard Shortcuts"), Sizing::free);
    window->resize(keyboardShortcutsSize);
    return window;
}

void AuxiliaryWindows::open(QStringView windowID)
{
    // The map's std::less<> compares a QStringView with the QString keys directly, so a QString is
    // built only when a window is added.
    auto found = m_windows.find(windowID);
    if (found == m_windows.end())
        found = m_windows.emplace(windowID.toString(), make(windowID)).first;
    QWidget *window = found->second.get();
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget *AuxiliaryWindows::window(QStringView windowID) const
{
    const auto found = m_windows.find(windowID);
    return found != m_windows.end() ? found->second.get() : nullptr;
}

void AuxiliaryWindows::closeAll()
{
    // Closing hides the widgets without erasing them, so window() still returns them afterwards.
    for (const auto &[id, window] : m_windows)
        window->close();
}

} // namespace Bifold
