#pragma once

#include "Help/HelpSection.h"

#include <QList>
#include <QScrollArea>

namespace Bifold {

// The content of the Keyboard Shortcuts window: a vertical scroll view, at least 640 x 480,
// showing each help section in order as its title over a grid of its entries (the keys in a
// monospaced font, the summary wrapping in the remaining width). Every text is plain and can
// be selected and copied. A section without entries shows its title alone.
class KeyboardShortcutsView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr QSize minimumSize{640, 480};

    explicit KeyboardShortcutsView(const QList<HelpSection> &sections, QWidget *parent = nullptr);
};

} // namespace Bifold
