#pragma once

#include <QString>
#include <QStringView>

namespace Bifold {

// The text with full Unicode case folding applied (without locale: "ß" becomes "ss", "ﬁ" becomes
// "fi", "İ" becomes "i̇"), then composed (NFC). Two texts that differ only in case give the same
// result, so names and contents compare case-insensitively by comparing their folded forms.
// The result may be longer than the text. Safe on any thread.
[[nodiscard]] QString foldedComposed(QStringView text);

} // namespace Bifold
