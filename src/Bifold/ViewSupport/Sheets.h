#pragma once

class QDialog;

namespace Bifold {

// Shows `sheet` (a dialog or a message box) as a sheet of its parent's window: window-modal and
// opened with QDialog::open(), which returns at once. Never exec(): its nested event loop would
// resume the window's suspended coroutines from inside the caller.
//
// The sheet needs a parent (a sheet without a window to belong to is a programmer error) and is
// deleted once it closes, however it closes: by its buttons, by Escape, or by close() when the
// model clears the state it shows. Read its answer from finished() or from the buttons' signals,
// which come before the deletion; hold it in a QPointer to close it later.
void openSheet(QDialog *sheet);

} // namespace Bifold
