#pragma once

#include "WindowAlerts.h"
#include "WindowSheets.h"

#include <QObject>

class QWidget;

namespace Bifold {

class SheetBinder;
class SpotlightOverlayBinder;
class VarnelViewModel;

// Every modal surface of a main window, bound to its model: the mask, name, search, preview
// and text sheets, the confirmation, replace question (over the progress sheet), failure
// alert, progress sheet, Full Disk Access offer and the launcher overlay. The window creates
// one and keeps it for its life; from then on the model's properties open and close them.
class WindowSurfaces final : public QObject
{
public:
    struct Options
    {
        // Prepares the rename field; the name-field stem selection when not given.
        NameFieldSetUp renameField;
        // Opens the System Settings page; QDesktopServices::openUrl when not given.
        OpenURL openURL;
    };

    WindowSurfaces(VarnelViewModel &model, QWidget *window, Options options);

    [[nodiscard]] SheetBinder *transferSheet() const noexcept { return m_transferSheet; }

private:
    SheetBinder *m_transferSheet = nullptr;
};

} // namespace Bifold
