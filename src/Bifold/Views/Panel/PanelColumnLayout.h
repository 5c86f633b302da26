#pragma once

#include <QList>
#include <QtGlobal>

namespace Bifold {

// The widths of a panel table's columns for a panel of a given width: "Name" takes half of the
// width left after a reserve for the scroll bar (66, or 83 with the "Path" column), the other
// columns share the rest equally, and "Date" takes what the divisions leave.
//
// A width of 1 or less (not yet measured, negative or not a number) counts as 600; an available
// width of 1 or less counts as 1, so the widths never turn negative.
struct PanelColumnLayout
{
    qreal nameWidth = 0;
    // 0 without the "Path" column.
    qreal pathWidth = 0;
    qreal sizeWidth = 0;
    qreal dateWidth = 0;

    PanelColumnLayout(qreal totalWidth, bool showsParentPath);

    // The header sections in whole pixels, in column order (Name, [Path], Size, Date): each width
    // rounded down and the last taking the remainder, so that they fill the available width
    // exactly and the reserve stays empty.
    [[nodiscard]] QList<int> sectionWidths() const;

    friend bool operator==(const PanelColumnLayout &, const PanelColumnLayout &) = default;

private:
    bool m_showsParentPath = false;
};

} // namespace Bifold
