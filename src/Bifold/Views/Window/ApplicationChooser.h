#pragma once

#include "Bifold/Listing/FileURL.h"

#include <functional>

class QFileDialog;
class QWidget;

namespace Bifold {

// Opens the chooser of "Other…" as a sheet of the window: Qt's own file dialog (alike on every
// desktop), titled "Choose Application" with the accept button "Open", for one existing
// "*.desktop" file, starting in /usr/share/applications. When the user accepts, `chosen` gets
// the desktop entry; a cancel calls nothing. The dialog deletes itself once closed.
QFileDialog *openApplicationChooser(QWidget *window, std::function<void(FileURL)> chosen);

} // namespace Bifold
