#include "MainWindow.h"

#include <QCloseEvent>

namespace Bifold {

MainWindow::MainWindow(QWidget *content)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(content);
}

QWidget *MainWindow::shownSheet() const
{
    // Children come before their own children here, so the last match is the innermost sheet.
    QWidget *shown = nullptr;
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (widget->isWindow() && widget->isVisible() && widget->windowModality() != Qt::NonModal)
            shown = widget;
    }
    return shown;
}

void MainWindow::bringForward(QWidget *sheet)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (sheet != nullptr) {
        sheet->raise();
        sheet->activateWindow();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Qt itself refuses only the window manager's close of a window its sheet blocks; a close
    // from code, as Quit makes, would hide the window and leave the sheet, and whatever was
    // typed into it, floating or destroyed.
    if (QWidget *sheet = shownSheet()) {
        event->ignore();
        bringForward(sheet);
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace Bifold
