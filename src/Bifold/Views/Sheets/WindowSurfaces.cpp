/*
 * Binds every sheet, alert and overlay of one window to its model in a single constructor. Most
 * returned binders are dropped, since each was given the window; only the progress sheet's binder
 * is kept, because the replace question opens over that sheet and so must be bound after it.
 */
#include "WindowSurfaces.h"

#include "Bifold/Views/Window/NameFieldStemSelection.h"
#include "SheetBinder.h"
#include "SpotlightOverlay.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>

#include <utility>

namespace Bifold {

WindowSurfaces::WindowSurfaces(VarnelViewModel &model, QWidget *window, Options options)
    : QObject(window)
{
    bindMaskSheet(model, window);
    // An empty option is replaced by the stem selection, so the name sheet receives a callable
    // function either way.
    NameFieldSetUp renameField = options.renameField ? std::move(options.renameField)
                                                     : [](QLineEdit &field, const QString &name) {
                                                           new NameFieldStemSelection(&field, name);
                                                       };
    bindNameSheet(model, window, std::move(renameField));
    bindSearchSheet(model, window);
    bindFileViewerSheet(model, window);
    bindFileTextSheet(model, window);
    bindPendingFileActionAlert(model, window);
    m_transferSheet = bindTransferProgressSheet(model, window);
    // The dialog is looked up at each call, not captured, as it exists only during a transfer. The
    // QPointer turns null if the binder goes first, and null means the plain window.
    bindReplaceExistingAlert(model, window, [sheet = QPointer<SheetBinder>(m_transferSheet)] {
        return sheet ? static_cast<QWidget *>(sheet->dialog()) : nullptr;
    });
    bindFileActionFailureAlert(model, window);
    OpenURL openURL = options.openURL ? std::move(options.openURL)
                                      : [](const QUrl &url) { QDesktopServices::openUrl(url); };
    bindFullDiskAccessOffer(model, window, std::move(openURL));
    new SpotlightOverlayBinder(model, window);
}

} // namespace Bifold
