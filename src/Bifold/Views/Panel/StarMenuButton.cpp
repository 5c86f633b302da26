/*
 * Pops up the favorites as a menu of checkable items. Clicks and requests both end in popUp(),
 * which copies m_favorites to m_menuFavorites, the list that the items' indexes refer to.
 * m_isOpening holds back repeated requests until setOpensMenu(false) arms the button again; it
 * does not close a menu.
 */
#include "StarMenuButton.h"

#include "Bifold/ViewSupport/SystemImage.h"
#include "Bifold/ViewSupport/WidgetText.h"

#include <QMenu>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Bifold {

StarMenuButton::StarMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setIcon(systemImage(u"star"_s));
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(22, 26);
    setToolTip(tr("Favorites"));
    setAccessibleName(tr("Favorites"));
    connect(this, &QToolButton::clicked, this, [this] { popUp(Trigger::click); });
}

void StarMenuButton::setFavorites(QList<FavoriteButton> favorites)
{
    m_favorites = std::move(favorites);
}

void StarMenuButton::setOpensMenu(bool opensMenu)
{
    if (!opensMenu) {
        m_isOpening = false;
        return;
    }
    if (m_isOpening)
        return;
    m_isOpening = true;
    // Outside the update that brought the request.
    QTimer::singleShot(0, this, [this] { popUp(Trigger::request); });
}

void StarMenuButton::popUp(Trigger trigger)
{
    // With no menu there is no closing to wait for, so a request is answered here.
    if (!isVisible() || window() == nullptr || !window()->isVisible()) {
        if (trigger == Trigger::request)
            Q_EMIT menuOpened();
        return;
    }
    m_menuFavorites = m_favorites;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (qsizetype index = 0; index < m_menuFavorites.size(); ++index) {
        const FavoriteButton &favorite = m_menuFavorites[index];
        QAction *item = menu->addAction(buttonText(favorite.title));
        if (favorite.systemImage)
            item->setIcon(systemImage(*favorite.systemImage));
        // Choosing an item toggles its check mark, but the menu is deleted on closing and the next
        // one reads isOpenInPanel afresh.
        item->setCheckable(true);
        item->setChecked(favorite.isOpenInPanel);
        // The item keeps an index, not a reference into the list, since the next popUp() replaces
        // the list.
        connect(item, &QAction::triggered, this, [this, index] {
            if (index >= 0 && index < m_menuFavorites.size())
                Q_EMIT favoriteTapped(m_menuFavorites[index].url);
        });
    }
    if (trigger == Trigger::request) {
        // The menu hides before its chosen item triggers: the acknowledgement comes after it.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QMetaObject::invokeMethod(this, &StarMenuButton::menuOpened, Qt::QueuedConnection);
        });
    }
    // popup() returns at once; the QPointer turns null when the closed menu is deleted.
    m_menu = menu;
    menu->popup(mapToGlobal(QPoint(0, 0)));
}

} // namespace Bifold
