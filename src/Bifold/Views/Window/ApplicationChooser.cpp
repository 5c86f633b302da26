/*
 * Builds a file dialog as a child of the given window, narrows it to one existing desktop entry
 * and passes it to openSheet(). The choice does not come back as the return value: it reaches the
 * caller through the callback.
 */
#include "ApplicationChooser.h"

#include "Bifold/ViewSupport/Sheets.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace Bifold {

QFileDialog *openApplicationChooser(QWidget *window, std::function<void(FileURL)> chosen)
{
    Q_ASSERT_X(window != nullptr, "openApplicationChooser", "the chooser belongs to a window");
    auto *dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QCoreApplication::translate("ApplicationChooser", "Choose Application"));
    dialog->setLabelText(QFileDialog::Accept,
                         QCoreApplication::translate("ApplicationChooser", "Open"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("*.desktop"));
    dialog->setDirectory(QStringLiteral("/usr/share/applications"));
    // The connection owns the callback and has the dialog as its context, so the callback lives
    // until the dialog is destroyed.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString &path) {
                         if (!path.isEmpty())
                             chosen(FileURL::fromPath(path));
                     });
    openSheet(dialog);
    return dialog;
}

} // namespace Bifold
