#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace Bifold {

class SheetBinder;
class VarnelViewModel;

// The main window's sheets, each shown while its window-model property is set and closed
// (without answering anything) when the property is cleared. What a dismissal (Escape, the
// window manager's close) does is said per sheet.

// The mask sheet while maskMode is set; Cancel and a dismissal clear maskMode.
SheetBinder *bindMaskSheet(VarnelViewModel &model, QWidget *window);

// Prepares the rename field for the item's current name; VarnelView passes the name-field stem
// selection here, so that the part before the extension is selected when editing starts.
using NameFieldSetUp = std::function<void(QLineEdit &field, const QString &currentName)>;
// The name sheet while namePrompt is set; Cancel and a dismissal clear namePrompt.
SheetBinder *bindNameSheet(VarnelViewModel &model, QWidget *window, NameFieldSetUp renameField);

// The preview sheet while fileViewer is set; Close and a dismissal clear fileViewer.
SheetBinder *bindFileViewerSheet(VarnelViewModel &model, QWidget *window);

// The progress sheet while isTransferSheetPresented is true. Its dismissals cancel the
// transfer and leave it up; when the model stops presenting it while a session is still held,
// that session is cancelled.
SheetBinder *bindTransferProgressSheet(VarnelViewModel &model, QWidget *window);

// The text editor while fileText is set; a dismissal is its "Close".
SheetBinder *bindFileTextSheet(VarnelViewModel &model, QWidget *window);

// The search sheet while search is set; a dismissal is its "Close".
SheetBinder *bindSearchSheet(VarnelViewModel &model, QWidget *window);

} // namespace Bifold
