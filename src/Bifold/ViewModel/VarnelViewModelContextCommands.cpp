// The commands of a panel row's context menu.

#include "Bifold/Listing/PanelRow.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/PanelContextCommand.h"
#include "VarnelViewModel.h"

namespace Bifold {

using Command = PanelContextCommand;

// Builds a row's menu from the row's URL in the panel on the given side, which need not be the
// active one. The row's kind picks the folder or the file builder, and the panel may then add one
// last command for moving items into a new folder. Nothing is run or kept here, so each call
// reflects the current favorites and preview test.
QList<PanelContextCommand> VarnelViewModel::contextCommands(const PanelRow &row,
                                                            PanelSide side) const
{
    const FilePanelViewModel &shown = panel(side);
    const std::optional<FileURL> url = shown.rowURL(row);
    if (!url)
        return {};
    QList<PanelContextCommand> commands;
    switch (row.kind) {
    case PanelRow::Kind::directory:
        commands = folderContextCommands(*url, true);
        break;
    case PanelRow::Kind::volume:
        commands = folderContextCommands(*url, false);
        break;
    case PanelRow::Kind::file:
        commands = fileContextCommands(*url);
        break;
    case PanelRow::Kind::parent:
        // Returning here, not breaking, also skips the move command below.
        return {};
    }
    if (auto target = shown.moveToNewFolderTarget(row))
        commands.append(Command::moveSelectedToNewFolder(std::move(target->directory),
                                                         std::move(target->sources)));
    return commands;
}

QList<PanelContextCommand> VarnelViewModel::folderContextCommands(const FileURL &url,
                                                                  bool canRename) const
{
    QList<PanelContextCommand> commands;
    // Stored favorites are tested first, so a folder that is both stored and built-in still offers
    // removal. One that is only built-in gets neither command, and its menu starts with
    // openInTerminal.
    if (m_favorites->matchesUser(url))
        commands.append(Command::make(Command::Case::removeFromFavorites, url));
    else if (!m_favorites->matchesBuiltIn(url))
        commands.append(Command::make(Command::Case::addToFavorites, url));
    commands.append(Command::make(Command::Case::openInTerminal, url));
    commands.append(Command::make(Command::Case::showDiskUsage, url));
    if (canRename)
        commands.append(Command::make(Command::Case::rename, url));
    commands.append(Command::copyPath(url, Command::Subject::folder));
    return commands;
}

QList<PanelContextCommand> VarnelViewModel::fileContextCommands(const FileURL &url) const
{
    QList<PanelContextCommand> commands{Command::make(Command::Case::open, url)};
    // Calling an empty std::function throws, so its presence is tested first.
    if (m_canPreview && m_canPreview(url))
        commands.append(Command::make(Command::Case::preview, url));
    commands.append(Command::make(Command::Case::openWith, url));
    commands.append(Command::make(Command::Case::rename, url));
    commands.append(Command::copyPath(url, Command::Subject::file));
    return commands;
}

} // namespace Bifold
