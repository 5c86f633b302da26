// The favorites bars of both panels, the launcher and the quick actions it hands back, and
// opening a terminal in the active panel's folder.

#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Spotlight/SpotlightViewModel.h"
#include "VarnelViewModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace Bifold {

using namespace Qt::StringLiterals;

namespace {

using Anchor = FilePanelViewModel::CursorAnchor;

} // namespace

void VarnelViewModel::watchFavoriteBars()
{
    // Building the chips resolves the links of every favorite, so it is done once per change
    // that can alter them, never per paint: a panel moving to another folder changes its own
    // current chip and the open-in-a-panel marks of both bars.
    for (FilePanelViewModel *shown : {m_left, m_right}) {
        connect(shown, &FilePanelViewModel::locationChanged, this,
                &VarnelViewModel::favoriteBarsMayHaveChanged);
    }
    connect(m_favorites.get(), &FavoritesViewModel::userFavoritesChanged, this,
            &VarnelViewModel::favoriteBarsMayHaveChanged);
    updateFavoriteBars();
    m_announcedLeftFavoriteBar = m_leftFavoriteBar;
    m_announcedRightFavoriteBar = m_rightFavoriteBar;
    m_haveFavoriteBarsDiverged = false;
}

void VarnelViewModel::favoriteBarsMayHaveChanged()
{
    m_areFavoriteBarsStale = true;
    if (m_isFavoriteBarAnnouncementScheduled)
        return;
    m_isFavoriteBarAnnouncementScheduled = true;
    QMetaObject::invokeMethod(this, &VarnelViewModel::announceFavoriteBars, Qt::QueuedConnection);
}

void VarnelViewModel::announceFavoriteBars()
{
    m_isFavoriteBarAnnouncementScheduled = false;
    updateFavoriteBars();
    if (!m_haveFavoriteBarsDiverged)
        return;
    m_haveFavoriteBarsDiverged = false;
    m_announcedLeftFavoriteBar = m_leftFavoriteBar;
    m_announcedRightFavoriteBar = m_rightFavoriteBar;
    Q_EMIT favoriteButtonsChanged();
}

void VarnelViewModel::updateFavoriteBars() const
{
    if (!m_areFavoriteBarsStale)
        return;
    m_leftFavoriteBar = favoriteBar(PanelSide::left);
    m_rightFavoriteBar = favoriteBar(PanelSide::right);
    m_areFavoriteBarsStale = false;
    // A reader may have seen these even when a later change brings the announced ones back.
    if (m_leftFavoriteBar != m_announcedLeftFavoriteBar ||
        m_rightFavoriteBar != m_announcedRightFavoriteBar)
        m_haveFavoriteBarsDiverged = true;
}

VarnelViewModel::FavoriteBar VarnelViewModel::favoriteBar(PanelSide side) const
{
    const std::optional<FileURL> shown = folder(panel(side));
    return FavoriteBar{
        .buttons = m_favorites->buttons(shown, openDirectories()),
        .canAdd =
            shown && !m_favorites->matchesBuiltIn(*shown) && !m_favorites->matchesUser(*shown),
    };
}

const QList<FavoriteButton> &VarnelViewModel::favoriteButtons(PanelSide side) const
{
    updateFavoriteBars();
    return side == PanelSide::left ? m_leftFavoriteBar.buttons : m_rightFavoriteBar.buttons;
}

bool VarnelViewModel::canAddFavorite(PanelSide side) const
{
    updateFavoriteBars();
    return side == PanelSide::left ? m_leftFavoriteBar.canAdd : m_rightFavoriteBar.canAdd;
}

QCoro::Task<> VarnelViewModel::favoriteButtonTapped(FileURL url, PanelSide side)
{
    setActiveSide(side);
    co_await panel(side).open(std::move(url), Anchor::top());
}

void VarnelViewModel::addFavoriteButtonTapped(PanelSide side)
{
    m_favorites->addButtonTapped(folder(panel(side)));
}

void VarnelViewModel::spotlightKeyPressed()
{
    if (m_isSpotlightPresented) {
        setSpotlightPresented(false);
        return;
    }
    if (isModalPresented())
        return;
    // The launcher reads the quick actions; rewriting them first lets it find every favorite,
    // also one added a moment ago.
    m_favorites->task();
    setSpotlight(std::make_shared<SpotlightViewModel>());
    setSpotlightPresented(true);
}

QCoro::Task<> VarnelViewModel::quickActionChosen(QuickAction action)
{
    QPointer<VarnelViewModel> alive(this);
    const PanelSide side = m_activeSide;
    FilePanelViewModel &chosenPanel = activePanel();
    setSpotlightPresented(false);
    if (action.kind) {
        switch (*action.kind) {
        case QuickActionKind::openFolder:
            co_await openQuickActionFolder(std::move(action.payload), chosenPanel);
            break;
        case QuickActionKind::showFavorites:
            setStarMenuRequested(true);
            break;
        case QuickActionKind::run:
            co_await runCommand(std::move(action.payload));
            break;
        }
    }
    if (!alive)
        co_return;
    setActiveSide(side);
}

QCoro::Task<> VarnelViewModel::openQuickActionFolder(QString payload,
                                                     FilePanelViewModel &panel) const
{
    for (const BuiltInFolder &builtIn : m_diskClient.builtInFolders()) {
        if (builtIn.id == payload) {
            co_await panel.open(builtIn.url, Anchor::top());
            co_return;
        }
    }
    // The payload comes from a database that anything may have written: only an absolute path
    // names a folder. A relative one would be read against the program's working folder.
    if (!payload.startsWith(u'/'))
        co_return;
    co_await panel.open(FileURL::fromPath(std::move(payload)), Anchor::top());
}

QCoro::Task<> VarnelViewModel::runCommand(QString name)
{
    if (name == u"openInTerminal") {
        co_await openInTerminal();
    } else if (name == u"diskSpace") {
        if (std::optional<FileURL> shown = listedFolder(activePanel()))
            showDiskUsage(std::move(*shown));
    }
}

QCoro::Task<> VarnelViewModel::openInTerminal()
{
    std::optional<FileURL> shown = listedFolder(activePanel());
    if (!shown)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    // Copied into the frame: the window may be gone when the answer comes.
    const auto open = m_workspaceClient.openInTerminal;
    const bool opened = co_await open(std::move(*shown));
    if (!alive || opened)
        co_return;
    setFileActionFailure(FileActionFailure{
        u"Open failed"_s,
        QCoreApplication::translate("Bifold", "Terminal could not be opened."),
    });
}

} // namespace Bifold
