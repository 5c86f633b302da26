#include "Sheets.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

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

    // The window takes the keyboard back once the sheet is gone: without a window manager
    // nothing else would give it back. Not when the sheet's answer opened another one.
    QObject::connect(sheet, &QDialog::finished, sheet->parentWidget()->window(),
                     [window = QPointer<QWidget>(sheet->parentWidget()->window())] {
                         QTimer::singleShot(0, window, [window] {
                             const QWidget *modal = QApplication::activeModalWidget();
                             if (window && window->isVisible() && (!modal || modal == window))
                                 window->activateWindow();
                         });
                     });
    sheet->open();
}

} // namespace Bifold
