#pragma once

#include <QString>

class QMessageBox;

namespace Bifold {

// Reports that the program could not start: writes "bifold: " and the error as one line to the
// standard error output and opens the critical alert "Bifold could not start" with the error as
// plain text. Once the alert closes, however it closes, the application's event loop ends with
// the status 1. For the entry, when the preparation fails and before any main window exists.
QMessageBox *showStartFailure(const QString &error);

} // namespace Bifold
