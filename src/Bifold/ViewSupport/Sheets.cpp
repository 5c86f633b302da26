#include "Sheets.h"

#include <QDialog>

namespace Bifold {

void openSheet(QDialog *sheet)
{
    Q_ASSERT_X(sheet != nullptr, "openSheet", "needs a dialog");
    Q_ASSERT_X(sheet->parentWidget() != nullptr, "openSheet",
               "a sheet belongs to a window: give the dialog a parent");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes the dialog window-modal itself; saying it here keeps a later show() from
    // turning a reused dialog application-modal.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

} // namespace Bifold
