#pragma once

#include <QString>
#include <QStringView>

namespace Bifold {

// A name or path as it may be shown inside a sentence: every control character (U+0000 to
// U+001F and U+007F) becomes its control picture (U+2400 + code, U+2421 for DEL), so a line
// feed in a file name can neither break an alert's text nor forge a line of it. The disk always
// gets the real name; this is for display only.
[[nodiscard]] QString displayText(QStringView text);

} // namespace Bifold
