#pragma once

#include <QString>

namespace Bifold {

// Texts made at run time (names, paths) shown where Qt would read them as something else.

// The text for a button or menu item: every "&" doubled, so Qt shows it instead of taking the
// next character as a mnemonic (a folder "R&D" would show "RD" and Alt+D would click it), and
// every tab shown as a space (a menu splits the text at a tab into a shortcut column).
[[nodiscard]] QString buttonText(const QString &text);

// A tooltip that shows the text word for word: QToolTip renders text that looks like markup as
// rich text, so a name "<b>x</b>" would show bold. Line breaks stay line breaks.
[[nodiscard]] QString plainToolTip(const QString &text);

} // namespace Bifold
