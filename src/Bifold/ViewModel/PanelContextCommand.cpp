/*
 * Builds the commands of a panel's context menu as plain values and derives their label and
 * identity from them. A factory stores the kind and one main URL, and adds an application, a
 * source list or a subject for the kinds that need one. title() and id() then switch on the kind
 * and read just the extra that belongs to it, so a command has to come from the factory that fills
 * that extra in.
 */
#include "PanelContextCommand.h"

#include "Bifold/Dependency/Dependencies.h"

namespace Bifold {

PanelContextCommand PanelContextCommand::make(Case kind, FileURL url)
{
    // These kinds carry an extra that make() has no parameter for. The check is active only in
    // builds with Qt assertions enabled.
    Q_ASSERT_X(kind != Case::openWithApplication && kind != Case::moveSelectedToNewFolder &&
                   kind != Case::copyPath,
               "PanelContextCommand::make", "this case has its own constructor");
    return PanelContextCommand(kind, std::move(url));
}

PanelContextCommand PanelContextCommand::openWithApplication(FileURL file, FileURL application)
{
    PanelContextCommand command(Case::openWithApplication, std::move(file));
    command.m_application = std::move(application);
    return command;
}

PanelContextCommand PanelContextCommand::chooseApplication(FileURL file)
{
    return PanelContextCommand(Case::chooseApplication, std::move(file));
}

PanelContextCommand PanelContextCommand::moveSelectedToNewFolder(FileURL directory,
                                                                 QList<FileURL> sources)
{
    // The main URL is the folder the sources are in, not one of the sources, so id() reports that
    // folder's path.
    PanelContextCommand command(Case::moveSelectedToNewFolder, std::move(directory));
    command.m_sources = std::move(sources);
    return command;
}

PanelContextCommand PanelContextCommand::copyPath(FileURL url, Subject subject)
{
    PanelContextCommand command(Case::copyPath, std::move(url));
    command.m_subject = subject;
    return command;
}

QString PanelContextCommand::title() const
{
    switch (m_kind) {
    case Case::open:
        return QStringLiteral("Open");
    case Case::preview:
        return QStringLiteral("Preview");
    case Case::openWith:
        return QStringLiteral("Open With");
    case Case::openWithApplication:
        // The name is looked up through the current dependencies on every call, not stored in the
        // command.
        return Dependencies::current().workspaceClient.applicationName(m_application);
    case Case::chooseApplication:
        return QStringLiteral("Other\u2026");
    case Case::addToFavorites:
        return QStringLiteral("Add to Favorites");
    case Case::removeFromFavorites:
        return QStringLiteral("Remove from Favorites");
    case Case::openInTerminal:
        return QStringLiteral("Open in Terminal");
    case Case::showDiskUsage:
        return QStringLiteral("Show Disk Usage");
    case Case::rename:
        return QStringLiteral("Rename");
    case Case::moveSelectedToNewFolder:
        // Zero or one source gives the wording without a number; three give "Move 3 Selected Items
        // to a New Folder".
        if (m_sources.size() < 2)
            return QStringLiteral("Move to a New Folder");
        return QStringLiteral("Move ") + QString::number(m_sources.size()) +
               QStringLiteral(" Selected Items to a New Folder");
    case Case::copyPath:
        return m_subject == Subject::file ? QStringLiteral("Copy File Path")
                                          : QStringLiteral("Copy Path");
    }
    // Neither switch has a default, so compiler warnings can point out a newly added kind.
    return {};
}

QString PanelContextCommand::id() const
{
    const QString &path = m_url.path();
    switch (m_kind) {
    case Case::open:
        return QStringLiteral("open:") + path;
    case Case::preview:
        return QStringLiteral("preview:") + path;
    case Case::openWith:
        return QStringLiteral("open-with:") + path;
    case Case::openWithApplication:
        // Shares its prefix with openWith; the application's path at the end keeps the entries for
        // one file apart.
        return QStringLiteral("open-with:") + path + u':' + m_application.path();
    case Case::chooseApplication:
        return QStringLiteral("choose-application:") + path;
    case Case::addToFavorites:
        return QStringLiteral("add-favorite:") + path;
    case Case::removeFromFavorites:
        return QStringLiteral("remove-favorite:") + path;
    case Case::openInTerminal:
        return QStringLiteral("open-terminal:") + path;
    case Case::showDiskUsage:
        return QStringLiteral("show-disk-usage:") + path;
    case Case::rename:
        return QStringLiteral("rename:") + path;
    case Case::moveSelectedToNewFolder:
        // Only the number of sources counts, not which they are: three items in /a give
        // "move-selected:3:/a".
        return QStringLiteral("move-selected:") + QString::number(m_sources.size()) + u':' + path;
    case Case::copyPath:
        return QStringLiteral("copy-path:") +
               (m_subject == Subject::folder ? QStringLiteral("folder") : QStringLiteral("file")) +
               u':' + path;
    }
    return {};
}

} // namespace Bifold
