/*
 * Runs the application object with real windows and checks its identity, its main windows, the
 * Settings and About windows and the rules for quitting. Windows are made with newWindow() or the
 * menus and then closed by menu, key or quit(), while a counter in place of the real quit shows
 * how often the program would have ended. Closed windows are deleted by a posted event, so the
 * tests call settleDeletions() before they expect a QPointer to be null.
 */
#include "BifoldApp/BifoldApp.h"

#include "Bifold/ViewSupport/Sheets.h"
#include "Bifold/Views/BifoldCommands.h"
#include "MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

using Testing::menuCommand;

// Runs the deletions that closed windows asked for.
void settleDeletions()
{
    // A null receiver means all objects. Deferred deletions normally wait for the event loop,
    // which does not run between the steps of a test, so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window alert opened as the window content's sheet, as the window's own alerts are.
QMessageBox *openAlert(QWidget *parent)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Unsaved"),
                                  QStringLiteral("Keep it?"), QMessageBox::Ok, parent);
    openSheet(alert);
    return alert;
}

// An application whose main windows hold a bare widget, counting its quits.
class BifoldAppTest : public testing::Test
{
protected:
    BifoldAppTest()
        : m_app(BifoldApp::Options{
              .makeContent = [] { return new QWidget; },
              .helpSections = [] { return QList<HelpSection>{}; },
              .quit = [this] { ++m_quits; },
          })
    {}

    // This body runs before the members are destroyed, so windows waiting for deletion go while
    // m_app still exists.
    ~BifoldAppTest() override { settleDeletions(); }

    // Declared before m_app, so the counter is set up first and destroyed last. The quit callback
    // writes to it and must not outlive it.
    int m_quits = 0;
    BifoldApp m_app;
};

TEST(BifoldAppDescription, NamesTheApplicationAndGivesItsVersionAndIcon)
{
    BifoldApp::describeApplication();
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("bifold"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("bifold"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Bifold"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("bifold"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(BIFOLD_VERSION));
    EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());

    const QIcon icon = QApplication::windowIcon();
    for (const int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    // The artwork is drawn, not a blank square: its corner is clear and its middle is not.
    const QImage image = icon.pixmap(QSize(128, 128)).toImage();
    // The pixel checks below use fixed positions, so a pixmap of another size has to stop the test
    // here.
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(64, 64).alpha(), 255);
}

TEST_F(BifoldAppTest, EachMainWindowIsTitledSizedAndCarriesItsOwnContentAndMenus)
{
    QMainWindow *first = m_app.newWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Bifold"));
    EXPECT_EQ(first->size(), QSize(1200, 720));
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_NE(first->centralWidget(), nullptr);
    QStringList menus;
    for (const QAction *menu : first->menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Help")}));

    // New Window, from the menu and from its key, makes another window with content of its own.
    menuCommand(first, QStringLiteral("New Window"))->trigger();
    QTest::keyClick(first->windowHandle(), Qt::Key_N, Qt::ControlModifier);
    const QList<QMainWindow *> windows = m_app.mainWindows();
    // One from newWindow(), one from the menu and one from Ctrl+N, listed in the order they were
    // made.
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(windows[0], first);
    EXPECT_NE(windows[1]->centralWidget(), first->centralWidget());
    EXPECT_NE(windows[2]->centralWidget(), windows[1]->centralWidget());
    EXPECT_TRUE(windows[2]->isVisible());
    EXPECT_EQ(m_quits, 0);

    // Settings, from any window, is the one window of the process.
    menuCommand(windows[1], QStringLiteral("Settings\u2026"))->trigger();
    QWidget *settings = m_app.auxiliaryWindows().window(SettingsWindow::id);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    menuCommand(first, QStringLiteral("Settings\u2026"))->trigger();
    // The same pointer again: asking from another window shows the existing Settings window
    // instead of making a second.
    EXPECT_EQ(m_app.auxiliaryWindows().window(SettingsWindow::id), settings);
}

TEST_F(BifoldAppTest, ClosingOneWindowKeepsTheProgramAndClosingTheLastQuitsAndClosesAbout)
{
    // Main windows delete themselves on close, so QPointers are used to see that happen without
    // touching a dead window.
    const QPointer<QMainWindow> first = m_app.newWindow();
    const QPointer<QMainWindow> second = m_app.newWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    menuCommand(first, QStringLiteral("About"))->trigger();
    QWidget *about = m_app.auxiliaryWindows().window(AboutWindow::id);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));

    menuCommand(first, QStringLiteral("Close Window"))->trigger();
    settleDeletions();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(m_app.mainWindows(), QList<QMainWindow *>{second.data()});
    EXPECT_EQ(m_quits, 0);
    // About was opened from the first window's menu but does not belong to it, so it outlives that
    // window.
    EXPECT_TRUE(about->isVisible());

    // A window's keys reach it once it is the active window again.
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    settleDeletions();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(m_app.mainWindows().isEmpty());
    // About is still open at this point, so only main windows count when deciding that the last
    // one has closed.
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(BifoldAppTest, QuitClosesEveryWindowOnceAndQuitsOnce)
{
    const QPointer<QMainWindow> first = m_app.newWindow();
    const QPointer<QMainWindow> second = m_app.newWindow();
    menuCommand(second, QStringLiteral("Quit"))->trigger();
    // Closing the last window also leads to a quit, so a Quit that closes them all could be
    // counted twice. It must come to one.
    EXPECT_EQ(m_quits, 1);
    // The list is empty before the deletions run: a window leaves it on closing, not on being
    // destroyed.
    EXPECT_TRUE(m_app.mainWindows().isEmpty());
    settleDeletions();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(BifoldAppTest, AWindowWithASheetRefusesToCloseAndQuitThenClosesNothing)
{
    QMainWindow *first = m_app.newWindow();
    QMainWindow *second = m_app.newWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    const QPointer<QMessageBox> sheet = openAlert(first->centralWidget());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // An alert over the sheet is the one brought forward.
    const QPointer<QMessageBox> inner = openAlert(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inner));

    EXPECT_FALSE(first->close());
    // Quit is tried through the method and through the menu of the window without a sheet. One
    // refusal must leave both windows open, so the second may not be closed before the first has
    // been asked.
    m_app.quit();
    menuCommand(second, QStringLiteral("Quit"))->trigger();
    settleDeletions();
    EXPECT_EQ(m_app.mainWindows(), (QList<QMainWindow *>{first, second}));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(inner->isVisible());
    EXPECT_EQ(m_quits, 0);

    // The other window still closes on its own.
    second->close();
    settleDeletions();
    EXPECT_EQ(m_app.mainWindows(), QList<QMainWindow *>{first});

    // Once the sheets are answered, Quit goes through.
    inner->close();
    sheet->close();
    settleDeletions();
    m_app.quit();
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_app.mainWindows().isEmpty());
}

} // namespace
} // namespace Bifold
