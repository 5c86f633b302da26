/*
 * Fixes the titles and IDs of the panel's context menu commands and checks that commands differing
 * in case or subject are unequal. Commands come from the static factories of PanelContextCommand.
 * The title of an application entry is looked up through the workspace client, so the test
 * installs a container with a scripted name before it asks for titles.
 */
#include "Bifold/ViewModel/PanelContextCommand.h"

#include "Bifold/Dependency/Dependencies.h"

#include <gtest/gtest.h>

namespace Bifold {
namespace {

FileURL url(const char *path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

TEST(PanelContextCommands, TitlesAndIds)
{
    using C = PanelContextCommand;
    // The space and the accented letter must appear in the IDs as they are, without percent
    // escapes.
    const FileURL file = url("/home/me/Read me é.txt");
    Dependencies dependencies = Dependencies::test();
    // Replaces this one function and leaves the rest of the test container alone. Building the
    // name from the URL shows that the title asks for the right application.
    dependencies.workspaceClient.applicationName = [](const FileURL &application) {
        return QStringLiteral("App ") + application.lastPathComponent();
    };
    const ScopedDependencies scoped(std::move(dependencies));
    struct Case
    {
        PanelContextCommand command;
        const char *title;
        const char *id;
    };
    // An ID starts with the kind of command and ends with a path, with any distinguishing part in
    // between: the subject for copy-path, the number of items for move-selected. That number
    // enters the title only for a real group: none or one item gives the plain wording, three give
    // "Move 3 Selected Items".
    const Case cases[] = {
        {C::make(C::Case::open, file), "Open", "open:/home/me/Read me é.txt"},
        {C::make(C::Case::preview, file), "Preview", "preview:/home/me/Read me é.txt"},
        {C::make(C::Case::openWith, file), "Open With", "open-with:/home/me/Read me é.txt"},
        {C::openWithApplication(file, url("/usr/share/applications/edit.desktop")),
         "App edit.desktop",
         "open-with:/home/me/Read me é.txt:/usr/share/applications/edit.desktop"},
        {C::chooseApplication(file), "Other\u2026", "choose-application:/home/me/Read me é.txt"},
        {C::make(C::Case::addToFavorites, file), "Add to Favorites",
         "add-favorite:/home/me/Read me é.txt"},
        {C::make(C::Case::removeFromFavorites, file), "Remove from Favorites",
         "remove-favorite:/home/me/Read me é.txt"},
        {C::make(C::Case::openInTerminal, file), "Open in Terminal",
         "open-terminal:/home/me/Read me é.txt"},
        {C::make(C::Case::showDiskUsage, file), "Show Disk Usage",
         "show-disk-usage:/home/me/Read me é.txt"},
        {C::make(C::Case::rename, file), "Rename", "rename:/home/me/Read me é.txt"},
        {C::moveSelectedToNewFolder(url("/d"), {}), "Move to a New Folder", "move-selected:0:/d"},
        {C::moveSelectedToNewFolder(url("/d"), {file}), "Move to a New Folder",
         "move-selected:1:/d"},
        {C::moveSelectedToNewFolder(url("/d"), {file, file, file}),
         "Move 3 Selected Items to a New Folder", "move-selected:3:/d"},
        {C::copyPath(file, C::Subject::file), "Copy File Path",
         "copy-path:file:/home/me/Read me é.txt"},
        {C::copyPath(file, C::Subject::folder), "Copy Path",
         "copy-path:folder:/home/me/Read me é.txt"},
    };
    for (const Case &c : cases) {
        // The ID is printed on failure because all rows run in one loop without a trace of their
        // own.
        EXPECT_EQ(c.command.title(), QString::fromUtf8(c.title)) << c.id;
        EXPECT_EQ(c.command.id(), QString::fromUtf8(c.id)) << c.id;
    }
}

TEST(PanelContextCommands, DifferentCasesNeverCompareEqual)
{
    using C = PanelContextCommand;
    const FileURL file = url("/x");
    EXPECT_NE(C::make(C::Case::open, file), C::make(C::Case::preview, file));
    // The same path under another subject is another command, matching the differing titles and
    // IDs above.
    EXPECT_NE(C::copyPath(file, C::Subject::file), C::copyPath(file, C::Subject::folder));
    // Two commands built separately are equal by value, including their list of items.
    EXPECT_EQ(C::moveSelectedToNewFolder(file, {file}), C::moveSelectedToNewFolder(file, {file}));
}

} // namespace
} // namespace Bifold
