#include "Bifold/Dependency/WorkspaceClient.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FileActionFailure.h"
#include "Bifold/ViewModel/FileViewer.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Window/ApplicationChooser.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "Bifold/Views/Window/PathClipboard.h"
#include "VarnelView.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace Bifold {

namespace {

// Awaits one open of the desktop; "Open failed" with `message` in the window's failure alert
// when it answers false and the window is still there. The opening is kept in this frame, with
// the client function it calls, until the answer comes, whether or not the window lasts.
QCoro::Task<> reportRefusal(QPointer<VarnelView> view, std::function<QCoro::Task<bool>()> opening,
                            QString message)
{
    const bool opened = co_await opening();
    if (opened || !view)
        co_return;
    view->model().setFileActionFailure(
        FileActionFailure{VarnelView::tr("Open failed"), std::move(message)});
}

QString fileNotOpened()
{
    return VarnelView::tr("The file could not be opened.");
}

} // namespace

void VarnelView::openWithDefaultApplication(const FileURL &file)
{
    startDetached(reportRefusal(
        this, [open = m_model->workspaceClient().open, file] { return open(file); },
        fileNotOpened()));
}

QCoro::Task<> VarnelView::openFile(FileURL file, FileURL application)
{
    co_await reportRefusal(
        this,
        [openWith = m_model->workspaceClient().openWith, file = std::move(file),
         application = std::move(application)] { return openWith(file, application); },
        fileNotOpened());
}

void VarnelView::chooseApplication(const FileURL &file)
{
    openApplicationChooser(this, [view = QPointer<VarnelView>(this), file](FileURL application) {
        if (view)
            startDetached(view->openFile(file, std::move(application)));
    });
}

void VarnelView::contextCommandChosen(const PanelContextCommand &command)
{
    VarnelViewModel &model = *m_model;
    const FileURL &url = command.url();
    switch (command.kind()) {
    case PanelContextCommand::Case::open:
        openWithDefaultApplication(url);
        break;
    case PanelContextCommand::Case::preview:
        model.setFileViewer(FileViewer{url});
        break;
    case PanelContextCommand::Case::openWith:
        // The submenu's own entry; its items come as openWithApplication.
        break;
    case PanelContextCommand::Case::openWithApplication:
        startDetached(openFile(url, command.application()));
        break;
    case PanelContextCommand::Case::chooseApplication:
        // The chooser opens once the menu that chose it has closed.
        QTimer::singleShot(0, this, [this, url] { chooseApplication(url); });
        break;
    case PanelContextCommand::Case::addToFavorites:
        model.favorites().addButtonTapped(url);
        break;
    case PanelContextCommand::Case::removeFromFavorites:
        model.favorites().removeButtonTapped(url);
        break;
    case PanelContextCommand::Case::openInTerminal:
        startDetached(reportRefusal(
            this, [open = model.workspaceClient().openInTerminal, url] { return open(url); },
            tr("Terminal could not be opened.")));
        break;
    case PanelContextCommand::Case::showDiskUsage:
        model.showDiskUsage(url);
        break;
    case PanelContextCommand::Case::rename:
        model.renameCommandChosen(url);
        break;
    case PanelContextCommand::Case::moveSelectedToNewFolder:
        model.moveToNewFolderCommandChosen(url, command.sources());
        break;
    case PanelContextCommand::Case::copyPath:
        copyPathToClipboard(url);
        break;
    }
}

} // namespace Bifold
