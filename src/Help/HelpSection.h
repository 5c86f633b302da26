#pragma once

#include "Help/HelpEntry.h"

#include <QList>
#include <QString>

namespace Bifold {

// One section of the help document: its trimmed, never empty title and its entries in document
// order (possibly none).
struct HelpSection
{
    QString title;
    QList<HelpEntry> entries;

    // Sections of the Keyboard Shortcuts window are identified by their title.
    [[nodiscard]] const QString &id() const noexcept { return title; }

    friend bool operator==(const HelpSection &, const HelpSection &) = default;
};

} // namespace Bifold
