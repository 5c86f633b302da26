#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Panel/FilePanelView.h"
#include "Bifold/Views/Panel/PanelTableView.h"
#include "VarnelView.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace Bifold {

namespace {

// Whether widget is the panel's focusable content (its table or its disk-usage report) or lies
// inside it.
bool holdsPanelFocus(const FilePanelView &panel, const QWidget *widget)
{
    const std::array<const QWidget *, 2> contents{panel.tableView(), panel.reportView()};
    return std::ranges::any_of(contents, [widget](const QWidget *content) {
        return content && (content == widget || content->isAncestorOf(widget));
    });
}

} // namespace

void VarnelView::setFocusedSide(std::optional<PanelSide> side)
{
    if (side == m_focusedSide)
        return;
    m_focusedSide = side;
    // Focusing a table moves the application's focus, which comes back here through
    // focusChanged() with the same side.
    for (FilePanelView *panel : {m_left, m_right})
        panel->setFocusedSide(m_focusedSide);
    focusedSideChanged(m_focusedSide);
}

void VarnelView::focusChanged(QWidget *now)
{
    std::optional<PanelSide> side;
    if (now && holdsPanelFocus(*m_left, now))
        side = PanelSide::left;
    else if (now && holdsPanelFocus(*m_right, now))
        side = PanelSide::right;
    setFocusedSide(side);
}

void VarnelView::focusedSideChanged(std::optional<PanelSide> side)
{
    // No side (a sheet's field took the focus, the window went to the back) keeps the active
    // side as it is.
    if (side && *side != m_model->activeSide())
        m_model->setActiveSide(*side);
}

void VarnelView::activeSideChanged()
{
    const PanelSide active = m_model->activeSide();
    if (m_focusedSide != active)
        setFocusedSide(active);
}

void VarnelView::panelTapped(PanelSide side)
{
    if (m_model->activeSide() != side)
        m_model->setActiveSide(side);
    setFocusedSide(side);
    // A click on a widget that does not take the focus (a bar, a button) may still move it
    // after this; the table takes it back once the click is over.
    QTimer::singleShot(0, this, [this, side] { setFocusedSide(side); });
}

void VarnelView::restorePanelFocus()
{
    const PanelSide side = m_model->activeSide();
    setFocusedSide(side);
    // A closing overlay or sheet hands the focus back only after this turn of the event loop.
    QTimer::singleShot(0, this, [this, side] {
        if (m_model->activeSide() == side)
            setFocusedSide(side);
    });
}

void VarnelView::spotlightPresentationChanged(bool isPresented)
{
    if (isPresented)
        return;
    if (!m_model->isSpotlightPresented() && !m_model->isStarMenuRequested())
        restorePanelFocus();
}

} // namespace Bifold
