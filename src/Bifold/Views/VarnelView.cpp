/*
 * Assembles the main window: two file panels in a splitter above a function key bar, all working
 * on one model that this view owns. User actions leave the panels through callbacks into the
 * model. The model's signals come back through bindModel(), whose update methods work out the
 * panels' state afresh from the model each time. The first show starts the model's long-running
 * task. Destruction follows a strict order: listeners are cut off, the task is told to stop, the
 * children are deleted, and the model goes last.
 */
#include "VarnelView.h"

#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/Views/Panel/FilePanelView.h"
#include "Bifold/Views/Panel/PanelDrag.h"
#include "Bifold/Views/Sheets/WindowSurfaces.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "Bifold/Views/Window/FunctionKeyBar.h"
#include "Bifold/Views/Window/PaneSplitter.h"
#include "Bifold/Views/Window/VarnelKeyMonitor.h"
#include "Bifold/Views/Window/WindowKeyDispatch.h"
#include "QuickViewer/Views/QuickViewerCatalog.h"
#include "Settings/Settings.h"

#include <QApplication>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace Bifold {

VarnelView::VarnelView(QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<VarnelViewModel>(
          [](const FileURL &url) { return QuickViewerCatalog::standard().canView(url); }))
    , m_dragRelay(std::make_shared<PanelDragRelay>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new PaneSplitter(this);
    // The splitter has to exist by now, because makePanel() uses it as the parent of the panel.
    m_left = makePanel(PanelSide::left);
    m_right = makePanel(PanelSide::right);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_right);
    // Equal factors share extra width evenly: a window 100 pixels wider gives each panel about 50.
    // In the outer layout only the splitter stretches, so extra height goes to the panels and not
    // to the bar.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    m_bar = new FunctionKeyBar(FunctionKeyBar::actionsFor(*m_model), this);
    m_bar->bind(*m_model);
    layout->addWidget(m_bar);

    // Created after the bar, which the Shift callback uses without a null check.
    m_keyMonitor = new VarnelKeyMonitor(
        this, [this](VarnelKeyMonitor::Key key) { return dispatchWindowKey(*m_model, key); },
        [this](bool held) { m_bar->setShiftHeld(held); });

    // Every sheet, alert and the launcher overlay follow the model from now on.
    new WindowSurfaces(*m_model, this, {});

    // Comes last because it ends by pushing the model's state into both panels, which must exist
    // by then.
    bindModel();
}

VarnelView::~VarnelView()
{
    // The monitor reports a released Shift as the window goes; nothing may hear it now.
    delete m_keyMonitor;
    // Nor the focus and model changes the teardown brings: the panels are half gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    // This cuts only the connections whose receiver is this view. The panels and binders keep
    // theirs until they are deleted below.
    disconnect(m_model.get(), nullptr, this, nullptr);
    m_lifetime.request_stop();
    // The panels, bar, sheets and their binders all reach into the model: they go before it.
    const QObjectList children = this->children();
    // Deleting one child may take another with it. The guarded pointers turn null in that case,
    // and deleting null does nothing, so no child is deleted twice.
    QList<QPointer<QObject>> remaining;
    remaining.reserve(children.size());
    for (QObject *child : children)
        remaining.append(child);
    // The base class would delete the children as well, but only after the members, and with them
    // the model, were already gone.
    for (const QPointer<QObject> &child : remaining)
        delete child.data();
}

// Wires one panel to the model. The callbacks capture the side by value, so the same code serves
// left and right.
FilePanelView *VarnelView::makePanel(PanelSide side)
{
    VarnelViewModel &model = *m_model;
    FilePanelViewModel *panel = &model.panel(side);
    // A tapped favourite first makes its panel the active one and then opens the location there.
    // Opening the star menu clears the request for it, so a later updatePanels() does not ask for
    // the menu again.
    FilePanelView::Callbacks callbacks{
        .activate = [this, side] { panelTapped(side); },
        .volumeEjectButtonTapped =
            [&model](const VolumeItem &volume) {
                startDetached(model.ejectVolumeButtonTapped(volume));
            },
        .openFile = [this](const FileURL &url) { openWithDefaultApplication(url); },
        .favoriteTapped =
            [this, &model, side](const FileURL &url) {
                panelTapped(side);
                startDetached(model.favoriteButtonTapped(url, side));
            },
        .addFavoriteButtonTapped = [&model, side] { model.addFavoriteButtonTapped(side); },
        .removeFavoriteButtonTapped =
            [&model](const FileURL &url) { model.favorites().removeButtonTapped(url); },
        .starMenuOpened = [&model] { model.setStarMenuRequested(false); },
        .contextCommands = [&model,
                            side](const PanelRow &row) { return model.contextCommands(row, side); },
        .contextCommandChosen =
            [this](const PanelContextCommand &command) { contextCommandChosen(command); },
        // The window follows the application's focus itself (see focusChanged()).
        .focusChanged = {},
    };
    // Both panels receive the same drag relay, which gives a drag from one to the other a common
    // object.
    return new FilePanelView(panel, side, std::move(callbacks),
                             PanelDragActions::forWindow(m_model.get(), m_dragRelay), m_splitter);
}

void VarnelView::bindModel()
{
    VarnelViewModel *model = m_model.get();
    // The panels learn of the new side first; only then does activeSideChanged() run.
    connect(model, &VarnelViewModel::activeSideChanged, this, [this] {
        updatePanels();
        activeSideChanged();
    });
    connect(model, &VarnelViewModel::isSpotlightPresentedChanged, this, [this] {
        updatePanels();
        spotlightPresentationChanged(m_model->isSpotlightPresented());
    });
    // The star menu is handled like the launcher overlay: panels first, then the shared
    // presentation handler with the menu's own flag.
    connect(model, &VarnelViewModel::isStarMenuRequestedChanged, this, [this] {
        updatePanels();
        spotlightPresentationChanged(m_model->isStarMenuRequested());
    });
    // Only the disappearance of the quick view needs action here; its appearance leaves the focus
    // alone.
    connect(model, &VarnelViewModel::isQuickViewPresentedChanged, this, [this] {
        if (!m_model->isQuickViewPresented())
            restorePanelFocus();
    });
    connect(model, &VarnelViewModel::quickViewChanged, this, [this] { updateQuickView(); });
    connect(model, &VarnelViewModel::favoriteButtonsChanged, this, [this] { updateFavorites(); });
    // This signal covers the whole application, not just this window, and the new widget is null
    // when no widget has the focus.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusChanged(now); });
    // Signals report only later changes, so the present state is fetched once by hand.
    updatePanels();
    updateFavorites();
    updateQuickView();
}

void VarnelView::updatePanels()
{
    const VarnelViewModel &model = *m_model;
    // While the overlay or the star menu is up, the panels must not pull the focus back to
    // themselves.
    const bool restoresFocus = !model.isSpotlightPresented() && !model.isStarMenuRequested();
    for (FilePanelView *panel : {m_left, m_right}) {
        const bool isActive = model.activeSide() == panel->side();
        panel->setActive(isActive);
        panel->setRestoresFocus(restoresFocus);
        // Only the active panel opens the menu. With the left side active and a request pending,
        // left gets true and right gets false.
        panel->setOpensStarMenu(model.isStarMenuRequested() && isActive);
    }
}

void VarnelView::updateFavorites()
{
    for (FilePanelView *panel : {m_left, m_right}) {
        panel->setFavorites(m_model->favoriteButtons(panel->side()));
        panel->setCanAddFavorite(m_model->canAddFavorite(panel->side()));
    }
}

void VarnelView::updateQuickView()
{
    const std::optional<PanelSide> shownIn = m_model->quickViewSide();
    for (FilePanelView *panel : {m_left, m_right}) {
        // An empty side equals neither panel, so both hide the quick view. With right as the side,
        // the right panel shows it and the left one has its URL cleared.
        const bool showsQuickView = shownIn == panel->side();
        panel->setShowsQuickView(showsQuickView);
        panel->setQuickViewURL(showsQuickView ? m_model->quickViewURL() : std::nullopt);
    }
}

void VarnelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window returns,
    // and do not count as the first show.
    if (m_didStart || event->spontaneous())
        return;
    // Set before the work begins, so a show event arriving in the meantime cannot start the model
    // a second time.
    m_didStart = true;
    m_splitter->equalize();
    startDetached(startUp());
}

QCoro::Task<> VarnelView::startUp()
{
    // The user may have clicked into a panel before this runs: that focus stays.
    if (!m_focusedSide)
        setFocusedSide(m_model->activeSide());
    // Placed before the await, so the icon does not have to wait for the model's task to end.
    applyStoredAppIcon();
    // The model lives as long as this view, whose destruction stops the work first.
    co_await m_model->task(m_lifetime.get_token());
}

} // namespace Bifold
