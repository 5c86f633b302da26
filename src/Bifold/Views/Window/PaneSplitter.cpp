#include "Bifold/Views/Window/PaneSplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace Bifold {

namespace {

// The divider of the panels: a double click with the left button equalizes them. Everything
// else (a press that starts a drag, a single click) is the splitter handle's own.
class PaneDividerEqualizer final : public QSplitterHandle
{
public:
    PaneDividerEqualizer(Qt::Orientation orientation, PaneSplitter *parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent)
    {}

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QSplitterHandle::mouseDoubleClickEvent(event);
            return;
        }
        event->accept();
        m_splitter->equalize();
    }

private:
    PaneSplitter *m_splitter;
};

} // namespace

PaneSplitter::PaneSplitter(QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
{
    // A pane dragged shut would hide a focused table.
    setChildrenCollapsible(false);
}

std::optional<std::pair<int, int>> PaneSplitter::equalizedWidths(int width, int handleWidth)
{
    const int available = width - handleWidth;
    if (available <= 1)
        return std::nullopt;
    // available is positive, so rounding its half away from zero is rounding up.
    const int left = (available + 1) / 2;
    return std::pair{left, available - left};
}

void PaneSplitter::equalize()
{
    if (orientation() != Qt::Horizontal || count() != 2)
        return;
    const auto widths = equalizedWidths(contentsRect().width(), handle(1)->width());
    if (!widths)
        return;
    setSizes({widths->first, widths->second});
}

QSplitterHandle *PaneSplitter::createHandle()
{
    return new PaneDividerEqualizer(orientation(), this);
}

} // namespace Bifold
