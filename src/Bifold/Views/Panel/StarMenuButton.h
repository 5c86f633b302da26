#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/ViewModel/FavoriteButton.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace Bifold {

// The star button of the favorites bar: a menu of every favorite (its title word for word, its
// symbol, checked while a panel of the window shows it), popped up at the button's top-left
// corner by a click or by a request of the window. The menu is built from a snapshot of the
// favorites taken when it opens, so a later change cannot shift a choice.
//
// A request (setOpensMenu(true)) pops the menu up once, one event-loop turn later, however
// often it is repeated until it is withdrawn (setOpensMenu(false)); menuOpened follows when
// that menu has closed, after the chosen item's favoriteTapped, or at once when the button is
// not visible. A click pops a menu up without menuOpened.
class StarMenuButton final : public QToolButton
{
    Q_OBJECT

public:
    explicit StarMenuButton(QWidget *parent = nullptr);

    void setFavorites(QList<FavoriteButton> favorites);
    void setOpensMenu(bool opensMenu);

    // The menu on screen, if any.
    [[nodiscard]] QMenu *openMenu() const { return m_menu; }

Q_SIGNALS:
    void favoriteTapped(const Bifold::FileURL &url);
    void menuOpened();

private:
    enum class Trigger { click, request };

    void popUp(Trigger trigger);

    QList<FavoriteButton> m_favorites;
    bool m_isOpening = false;
    QList<FavoriteButton> m_menuFavorites;
    QPointer<QMenu> m_menu;
};

} // namespace Bifold
