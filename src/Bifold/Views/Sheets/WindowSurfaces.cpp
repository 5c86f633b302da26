#include "WindowSurfaces.h"

#include "SheetBinder.h"
#include "SpotlightOverlay.h"

#include <QDesktopServices>
#include <QDialog>

#include <utility>

namespace Bifold {

WindowSurfaces::WindowSurfaces(VarnelViewModel &model, QWidget *window, Options options)
    : QObject(window)
{
    bindMaskSheet(model, window);
    bindNameSheet(model, window, std::move(options.renameField));
    bindSearchSheet(model, window);
    bindFileViewerSheet(model, window);
    bindFileTextSheet(model, window);
    bindPendingFileActionAlert(model, window);
    m_transferSheet = bindTransferProgressSheet(model, window);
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
