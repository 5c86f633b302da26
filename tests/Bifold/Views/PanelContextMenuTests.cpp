/*
 * Checks the panel's context menu and the list of applications it offers for a file. The ordering
 * of applications is tested on made-up candidates, and at the end on real desktop files written to
 * the test's home. In between, MenuFixture pops up menus with a lookup the test controls. A menu
 * with Open With appears only after its lookup has answered through the event loop, while others
 * appear before popUp returns. Only one menu is tracked at a time through static state, so each
 * test closes the menu it opened.
 */
#include "Bifold/Views/Panel/PanelContextMenu.h"

#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/Views/Panel/OpenWithApplications.h"
#include "Bifold/Views/Panel/PanelTableModel.h"
#include "Bifold/Views/Panel/PanelTableView.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace Bifold {
namespace {

using namespace Testing;
using Command = PanelContextCommand;

[[nodiscard]] OpenWithApplication application(const char *name, const char *desktopFile)
{
    return {.url = fileURL(desktopFile),
            .name = QString::fromUtf8(name),
            .isDefault = false,
            .iconNames = {},
            .iconFile = {}};
}

// The key tells whether two entries are the same application. Without one, the desktop file's own
// path serves; passing another path plays the part of a link to that file.
[[nodiscard]] OpenWithApplications::Candidate candidate(const char *name, const char *desktopFile,
                                                        const char *key = nullptr)
{
    return {.application = application(name, desktopFile),
            .key = QString::fromUtf8(key ? key : desktopFile)};
}

// Marks the default with a check, so that one list of strings covers both the order and the choice
// of default.
[[nodiscard]] QStringList names(const QList<OpenWithApplication> &applications)
{
    QStringList result;
    for (const OpenWithApplication &each : applications)
        result.append(each.name + (each.isDefault ? u" \u2713"_s : QString()));
    return result;
}

TEST(OpenWithApplications, TheDefaultComesFirstThenNamesInNumericOrder)
{
    using OpenWithApplications::ordered;
    struct Case
    {
        const char *name;
        std::optional<OpenWithApplications::Candidate> defaultApplication;
        QList<OpenWithApplications::Candidate> listed;
        QStringList expected;
    };
    const Case cases[] = {
        {"numbers by value, the default first whatever its name",
         candidate("Zed", "/a/zed.desktop"),
         {candidate("App 10", "/a/10.desktop"), candidate("app 2", "/a/2.desktop"),
          candidate("Zed", "/a/zed.desktop")},
         {u"Zed \u2713"_s, u"app 2"_s, u"App 10"_s}},
        {"a default the system does not list is still listed",
         candidate("Viewer", "/a/viewer.desktop"),
         {candidate("Editor", "/a/editor.desktop")},
         {u"Viewer \u2713"_s, u"Editor"_s}},
        {"two entries of one file: the first listed stays",
         std::nullopt,
         {candidate("Link", "/a/link.desktop", "/a/real.desktop"),
          candidate("Real", "/a/real.desktop")},
         {u"Link"_s}},
        {"the default by its resolved file",
         candidate("Real", "/a/real.desktop"),
         {candidate("Link", "/a/link.desktop", "/a/real.desktop")},
         {u"Link \u2713"_s}},
        {"equal names keep the system's order",
         std::nullopt,
         {candidate("Same", "/a/1.desktop"), candidate("Same", "/a/2.desktop")},
         {u"Same"_s, u"Same"_s}},
        {"nothing", std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<OpenWithApplication> result = ordered(c.defaultApplication, c.listed);
        EXPECT_EQ(names(result), c.expected);
        // Compares pointers, not text, which is enough to pick out the third row. There both
        // entries share a key, and the one kept must still carry the link's own path and not the
        // resolved one.
        if (c.name == cases[2].name)
            EXPECT_EQ(result.first().url, fileURL("/a/link.desktop"));
    }
}

// What a menu shows, one line per item: separators as "-", the shortcut after a tab, a
// submenu's items indented, a check as " ✓".
[[nodiscard]] QStringList lines(const QMenu *menu, const QString &indent = {})
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            result.append(indent + u"-"_s);
            continue;
        }
        // The text is taken as stored, so an ampersand in a name appears doubled in the expected
        // lines.
        QString line = indent + action->text();
        if (!action->shortcut().isEmpty())
            line += u'\t' + action->shortcut().toString();
        if (action->isChecked())
            line += u" \u2713"_s;
        result.append(line);
        // A submenu's items follow their title directly, two spaces further in.
        if (action->menu())
            result.append(lines(action->menu(), indent + u"  "_s));
    }
    return result;
}

// Searches depth first and returns the first match, or null. An entry's own text is compared
// before its submenu, so "Open With" finds the title and not something inside it.
[[nodiscard]] QAction *item(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = item(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// Owns a shown window and a menu whose lookup returns whatever the test put in the list of
// applications. That list has to be filled before popUp, since the lookup may read it from another
// thread.
struct MenuFixture
{
    QWidget owner;
    // Atomic because the lookup can run on a pool thread while the test reads the count on its
    // own.
    std::atomic<int> lookups = 0;
    QList<OpenWithApplication> applications;
    // Declared after the members its lookup uses, so they exist before it and are destroyed after
    // it.
    PanelContextMenu menu{&owner, [this](const FileURL &) {
                              ++lookups;
                              return applications;
                          }};
    QList<Command> chosen;
    QSignalSpy shown{&menu, &PanelContextMenu::menuShown};

    MenuFixture()
    {
        owner.resize(300, 200);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    // Closes a menu that a failed test left open, since the tracking state is shared by all menus
    // and would carry over into the next test.
    ~MenuFixture()
    {
        if (menu.menu())
            menu.menu()->close();
    }

    void popUp(QList<Command> commands)
    {
        menu.popUp(std::move(commands), owner.mapToGlobal(QPoint(20, 20)),
                   [this](const Command &command) { chosen.append(command); });
    }
    // The menu on screen, once it is there.
    [[nodiscard]] QMenu *waitForMenu()
    {
        // A menu that needs no lookup has already sent its signal, and wait() only notices later
        // ones, so the recorded signals are checked first.
        if (shown.isEmpty() && !shown.wait(5000))
            return nullptr;
        return menu.menu();
    }
};

const FileURL file = fileURL("/work/notes.txt");
const FileURL folderURL = fileURL("/work/Docs");

// The menu keeps this order. The separator before the last command is not in the list; the menu
// adds it.
[[nodiscard]] QList<Command> fileCommands()
{
    return {Command::make(Command::Case::open, file), Command::make(Command::Case::openWith, file),
            Command::make(Command::Case::rename, file),
            Command::copyPath(file, Command::Subject::file),
            Command::moveSelectedToNewFolder(fileURL("/work"), {file})};
}

TEST(PanelContextMenu, AFilesMenuListsItsCommandsAndTheApplicationsThatOpenIt)
{
    MenuFixture t;
    OpenWithApplication zed = application("Zed", "/apps/zed.desktop");
    zed.isDefault = true;
    t.applications = {zed, application("R&D", "/apps/rd.desktop")};
    t.popUp(fileCommands());
    // The list contains Open With, so the menu is still waiting for its applications when popUp
    // returns.
    EXPECT_FALSE(PanelContextMenu::isTracking());
    QMenu *menu = t.waitForMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(PanelContextMenu::isTracking());
    EXPECT_EQ(lines(menu), (QStringList{
                               u"Open"_s,
                               u"Open With"_s,
                               u"  Zed \u2713"_s,
                               u"  R&&D"_s,
                               u"  -"_s,
                               u"  Other\u2026"_s,
                               u"Rename\tShift+F6"_s,
                               u"Copy File Path"_s,
                               u"-"_s,
                               u"Move to a New Folder\tShift+F7"_s,
                           }));
    // "&" is no mnemonic: the name is shown as written.
    EXPECT_EQ(item(menu, u"R&&D"_s)->iconText(), u"R&D"_s);

    struct Case
    {
        QString item;
        std::optional<Command> chosen; // none: choosing does nothing
    };
    // Open With is only the title of a submenu, so triggering it must report no command. The
    // application's command carries both the file and the desktop file behind the chosen name.
    const Case cases[] = {
        {u"Open With"_s, std::nullopt},
        {u"Open"_s, Command::make(Command::Case::open, file)},
        {u"R&&D"_s, Command::openWithApplication(file, fileURL("/apps/rd.desktop"))},
        {u"Other\u2026"_s, Command::chooseApplication(file)},
        {u"Move to a New Folder"_s, Command::moveSelectedToNewFolder(fileURL("/work"), {file})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        t.chosen.clear();
        QAction *action = item(menu, c.item);
        ASSERT_NE(action, nullptr);
        // Triggering an action directly leaves the menu open, so one menu serves every case.
        action->trigger();
        EXPECT_EQ(t.chosen, c.chosen ? QList<Command>{*c.chosen} : QList<Command>{});
    }
    menu->close();
    EXPECT_FALSE(PanelContextMenu::isTracking());
    // One lookup fills the submenu, however many of its items are chosen afterwards.
    EXPECT_EQ(t.lookups, 1);
}

TEST(PanelContextMenu, WithoutApplicationsOnlyOtherIsOffered)
{
    MenuFixture t;
    t.popUp({Command::make(Command::Case::openWith, file)});
    QMenu *menu = t.waitForMenu();
    ASSERT_NE(menu, nullptr);
    // With no applications there is nothing to separate, so the line before Other is left out too.
    EXPECT_EQ(lines(menu), (QStringList{u"Open With"_s, u"  Other\u2026"_s}));
}

TEST(PanelContextMenu, AnEmptyListShowsNothingAndAFoldersMenuOpensAtOnce)
{
    MenuFixture t;
    t.popUp({});
    // An empty list must not count as shown, or the tracking state would be set for a menu nobody
    // can close.
    EXPECT_EQ(t.shown.count(), 0);
    EXPECT_FALSE(PanelContextMenu::isTracking());

    t.popUp({Command::make(Command::Case::openInTerminal, folderURL),
             Command::copyPath(folderURL, Command::Subject::folder)});
    // The count is read with no wait in between: without Open With, the menu must be up by the
    // time popUp returns.
    ASSERT_EQ(t.shown.count(), 1);
    EXPECT_EQ(lines(t.menu.menu()), (QStringList{u"Open in Terminal"_s, u"Copy Path"_s}));
    // Neither the empty list nor the folder's commands contain Open With, so no lookup may be
    // started.
    EXPECT_EQ(t.lookups, 0);
}

TEST(PanelContextMenu, ANewerRightClickDropsAMenuStillWaitingForItsApplications)
{
    // Starts with no permits, so the lookup blocks until the test releases it. That holds the
    // first menu in its waiting state for as long as the test needs.
    QSemaphore release;
    QWidget owner;
    owner.show();
    PanelContextMenu menu(&owner, [&](const FileURL &) {
        release.acquire();
        return QList<OpenWithApplication>{};
    });
    QSignalSpy shown(&menu, &PanelContextMenu::menuShown);
    menu.popUp({Command::make(Command::Case::openWith, file)}, QPoint(10, 10), {});
    // This request needs no lookup, so it opens while the first is still blocked, and from then on
    // the first is out of date.
    menu.popUp({Command::make(Command::Case::openInTerminal, folderURL)}, QPoint(10, 10), {});
    ASSERT_EQ(shown.count(), 1);
    release.release();
    // Once the pool is idle the old lookup has finished, so its answer can no longer arrive after
    // the checks below.
    QThreadPool::globalInstance()->waitForDone();
    // The lookup's answer arrives through the event loop, and is dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A second signal would mean that the late answer had replaced the newer menu or opened
    // another one.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(lines(menu.menu()), QStringList{u"Open in Terminal"_s});
    menu.menu()->close();
}

TEST(PanelContextMenu, ARightClickOnATableRowPopsUpThatRowsCommands)
{
    PanelFixture f;
    f.show(folder("/work"), snapshot(entries({"Docs/", "notes.txt"})));
    QWidget window;
    auto *table = new PanelTableView(f.panel.get(), PanelSide::left, &window);
    table->setGeometry(0, 0, 400, 200);
    window.resize(400, 200);
    QList<PanelRow> asked;
    // The first callback supplies the commands for the clicked row and records which row was asked
    // about. The handler for a chosen command stays empty because nothing is chosen here.
    PanelContextMenu *menu = PanelContextMenu::install(
        table,
        [&](const PanelRow &row) {
            asked.append(row);
            return QList<Command>{Command::make(Command::Case::openInTerminal, folderURL)};
        },
        {}, [](const FileURL &) { return QList<OpenWithApplication>{}; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSignalSpy shown(menu, &PanelContextMenu::menuShown);

    // The row is looked up by its name, so the test does not depend on where the panel places the
    // folder.
    const int row = table->tableModel()->rowIndex(u"Docs"_s).value_or(-1);
    // Aims at the middle of the row's height. The table's positions are relative to its viewport,
    // while the click is sent to the window, so the point has to be converted.
    const QPoint point = table->viewport()->mapTo(
        &window, QPoint(40, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, point);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().id, u"Docs"_s);
    // The row's only command needs no lookup, so the menu is already shown when the click returns.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(PanelContextMenu::isTracking());
    menu->menu()->close();
    EXPECT_FALSE(PanelContextMenu::isTracking());
}

} // namespace
} // namespace Bifold

namespace Bifold {
namespace {

// The desktop's own lookup, over desktop files of the test's home: a hidden application is
// still offered when it is the default one, and only then.
TEST(OpenWithApplications, TheDesktopsApplicationsForAFileAreListed)
{
    // Creates the parent folders first, since the test's home may not have them. A failed
    // assertion leaves only this function, not the whole test.
    const auto write = [](const QString &path, const QByteArray &contents) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    const QString applications = testHome() + u"/.local-share/applications/"_s;
    // All the entries accept the same made-up type, so they differ only in name and in whether
    // they are hidden.
    const auto entry = [](const char *name, bool hidden) {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
               "\nExec=true %f\nMimeType=text/x-bifold-menu-test;\n" +
               (hidden ? "NoDisplay=true\n" : "");
    };
    // The names differ in case and in the number of digits, so plain text order would put "Reader
    // 10" before "reader 2".
    write(applications + u"bifold-test-10.desktop"_s, entry("Reader 10", false));
    write(applications + u"bifold-test-2.desktop"_s, entry("reader 2", false));
    write(applications + u"bifold-test-hidden.desktop"_s, entry("Hidden Default", true));
    // Hidden like the entry above but never made the default, so it must not appear in the result.
    write(applications + u"bifold-test-unseen.desktop"_s, entry("Unseen", true));
    // The index of a folder of desktop files, as update-desktop-database writes it.
    write(applications + u"mimeinfo.cache"_s,
          "[MIME Cache]\ntext/x-bifold-menu-test=bifold-test-10.desktop;bifold-test-2.desktop;"
          "bifold-test-hidden.desktop;bifold-test-unseen.desktop;\n");
    // Makes one of the two hidden entries the default for the type, which is the only reason it
    // may be listed.
    write(testHome() + u"/.config/mimeapps.list"_s,
          "[Default Applications]\ntext/x-bifold-menu-test=bifold-test-hidden.desktop\n");
    // The file's type comes from a MIME database entry of the test's home.
    write(testHome() + u"/.local-share/mime/packages/bifold-test.xml"_s,
          "<?xml version=\"1.0\"?>\n<mime-info "
          "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "<mime-type type=\"text/x-bifold-menu-test\"><glob pattern=\"*.bifold-menu-test\"/>"
          "</mime-type>\n</mime-info>\n");
    // The package file takes effect only after this tool has built the database from it. Any
    // result but 0, including a tool that cannot be started, skips the test, since the file's type
    // would not be recognized.
    if (QProcess::execute(u"update-mime-database"_s, {testHome() + u"/.local-share/mime"_s}) != 0)
        GTEST_SKIP() << "update-mime-database is not installed";
    const TestTree tree;
    tree.write("notes.bifold-menu-test", "some notes\n");
    const QList<OpenWithApplication> listed =
        OpenWithApplications::list(tree.url("notes.bifold-menu-test"));
    QStringList shown;
    for (const OpenWithApplication &each : listed)
        shown.append(each.name + (each.isDefault ? u" \u2713"_s : QString()));
    // The default leads although its name sorts before neither rule is applied to it; the rest
    // follow by number, 2 before 10, whatever the case of the first letter.
    EXPECT_EQ(shown, (QStringList{u"Hidden Default \u2713"_s, u"reader 2"_s, u"Reader 10"_s}));
    ASSERT_FALSE(listed.isEmpty());
    // The result must point to the desktop file itself, since that path is what a chosen
    // application is identified by.
    EXPECT_EQ(listed.first().url.path(), applications + u"bifold-test-hidden.desktop"_s);
}

} // namespace
} // namespace Bifold
