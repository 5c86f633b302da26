#include "PanelColumnLayout.h"

#include <algorithm>
#include <cmath>

namespace Bifold {

namespace {

constexpr qreal fallbackWidth = 600;
constexpr qreal reserve = 66;
constexpr qreal reserveWithPath = 83;

} // namespace

PanelColumnLayout::PanelColumnLayout(qreal totalWidth, bool showsParentPath)
    : m_showsParentPath(showsParentPath)
{
    // The negated test also sends a width that is not a number to the fallback.
    const qreal total = !(totalWidth > 1) ? fallbackWidth : totalWidth;
    qreal available = total - (showsParentPath ? reserveWithPath : reserve);
    available = std::max<qreal>(available, 1);
    nameWidth = available / 2;
    const qreal rest = available - nameWidth;
    if (showsParentPath) {
        pathWidth = rest / 3;
        sizeWidth = rest / 3;
        dateWidth = rest - 2 * sizeWidth;
    } else {
        pathWidth = 0;
        sizeWidth = rest / 2;
        dateWidth = rest - sizeWidth;
    }
}

QList<int> PanelColumnLayout::sectionWidths() const
{
    QList<qreal> widths{nameWidth};
    if (m_showsParentPath)
        widths.append(pathWidth);
    widths.append(sizeWidth);
    widths.append(dateWidth);

    qreal available = 0;
    for (const qreal width : widths)
        available += width;
    // The divisions may leave the sum a hair below a whole number it stands for.
    int remainder = int(std::floor(available + 1e-9));
    QList<int> sections;
    for (qsizetype index = 0; index + 1 < widths.size(); ++index) {
        const int section = int(std::floor(widths[index] + 1e-9));
        sections.append(section);
        remainder -= section;
    }
    sections.append(remainder);
    return sections;
}

} // namespace Bifold
