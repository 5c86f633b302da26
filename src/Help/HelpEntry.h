#pragma once

#include <QString>

namespace Bifold {

// One shortcut of the help document: the keys and what they do, both trimmed and never empty.
struct HelpEntry
{
    QString shortcut;
    QString summary;

    // Rows of the Keyboard Shortcuts window are identified by their shortcut.
    [[nodiscard]] const QString &id() const noexcept { return shortcut; }

    friend bool operator==(const HelpEntry &, const HelpEntry &) = default;
};

} // namespace Bifold
