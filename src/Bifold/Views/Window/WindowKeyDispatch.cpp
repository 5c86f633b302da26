/*
 * Turns one window key into an operation of the window model or its active panel, and its answer
 * decides what becomes of the press, since VarnelKeyMonitor swallows it on true and passes it on
 * to the focused widget on false. The checks ahead of the switch run in a fixed order, because
 * each overlay they test claims the key before the panels may act.
 */
#include "Bifold/Views/Window/WindowKeyDispatch.h"

#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Window/DetachedTask.h"

namespace Bifold {

bool dispatchWindowKey(VarnelViewModel &model, VarnelKeyMonitor::Key key)
{
    using Key = VarnelKeyMonitor::Key;
    // Tested ahead of both overlay checks, so the key still reaches the model while the launcher
    // is open; below them it would be swallowed unused.
    if (key == Key::spotlight) {
        model.spotlightKeyPressed();
        return true;
    }
    // Stands before the launcher check: were both up, the press would go on to the offer instead
    // of being swallowed.
    if (model.isFullDiskAccessOfferPresented())
        return false;
    // The launcher handles its own keys; the window's must not act behind it.
    if (model.isSpotlightPresented())
        return true;

    FilePanelViewModel &active = model.activePanel();
    switch (key) {
    case Key::tab:
        model.tabKeyPressed();
        return true;
    case Key::backspace:
        // The panel that was active when the key came is the one that goes up.
        startDetached(active.backspaceKeyPressed());
        return true;
    case Key::space:
        active.spaceKeyPressed();
        return true;
    case Key::insert:
        active.insertKeyPressed();
        return true;
    case Key::selectAll:
        active.selectAllKeyPressed();
        return true;
    case Key::unselectAll:
        active.unselectAllKeyPressed();
        return true;
    case Key::invertSelection:
        active.invertSelectionKeyPressed();
        return true;
    case Key::selectMask:
        model.selectMaskKeyPressed();
        return true;
    case Key::unselectMask:
        model.unselectMaskKeyPressed();
        return true;
    case Key::rename:
        model.renameKeyPressed();
        return true;
    case Key::newFile:
        // Guarded by folder creation, as the bar's New File button is.
        model.newFileKeyPressed();
        return true;
    case Key::moveToNewFolder:
        model.moveToNewFolderKeyPressed();
        return true;
    case Key::search:
        model.searchKeyPressed();
        return true;
    case Key::sameFolderLeft:
        startDetached(model.openSameFolder(PanelSide::left, PanelSide::right));
        return true;
    case Key::sameFolderRight:
        startDetached(model.openSameFolder(PanelSide::right, PanelSide::left));
        return true;
    case Key::quickView:
        if (model.isModalPresented())
            return false;
        model.quickViewKeyPressed();
        return true;
    case Key::escape:
        if (model.isModalPresented())
            return false;
        // With no quick view and a report on the left panel only, the middle term is false and
        // Escape is used.
        if (!model.isQuickViewPresented() && !model.left().diskSpace() &&
            !model.right().diskSpace())
            return false;
        model.escapeKeyPressed();
        return true;
    // Returned at the top already; listed because a switch without a default lets the compiler
    // warn when a new key has no case.
    case Key::spotlight:
        break;
    }
    return true;
}

} // namespace Bifold
