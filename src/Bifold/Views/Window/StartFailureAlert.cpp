#include "StartFailureAlert.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace Bifold {

QMessageBox *showStartFailure(const QString &error)
{
    std::fflush(stdout);
    std::fprintf(stderr, "bifold: %s\n", error.toUtf8().constData());
    std::fflush(stderr);

    const QString title =
        QCoreApplication::translate("StartFailureAlert", "Bifold could not start");
    auto *alert = new QMessageBox(QMessageBox::Critical, title, title, QMessageBox::Ok);
    alert->setInformativeText(error);
    showLabelsAsPlainText(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert alone decides the status: the automatic quit after the last window would end
    // the event loop with 0 right after it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(alert, &QMessageBox::finished, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(1); });
    // There is no window to be modal to: open() shows it at once and returns, and the entry's
    // event loop runs it.
    alert->open();
    return alert;
}

} // namespace Bifold
