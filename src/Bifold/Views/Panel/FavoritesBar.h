#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/ViewModel/FavoriteButton.h"

#include <QList>
#include <QWidget>

#include <optional>

class QToolButton;

namespace Bifold {

class FavoriteChip;
class StarMenuButton;

// The favorites bar under a panel's location bar: one chip per favorite in the given order, as
// many as fit (see visibleChipCount) and the rest in a "More" menu, then a separator, the star
// menu of all favorites and the add button. It shows data and reports clicks: a chip or a menu
// item emits favoriteTapped with its folder, a stored favorite's chip offers "Remove from
// Favorites" (a built-in folder's none), the add button (disabled while the folder cannot be
// added) emits addButtonTapped. Nothing in it takes the keyboard focus.
//
// All favorites are shown until the chips area has a width; the count follows every change of
// the width or of the favorites. The area's size hint does not depend on the count.
class FavoritesBar final : public QWidget
{
    Q_OBJECT

public:
    explicit FavoritesBar(QWidget *parent = nullptr);

    [[nodiscard]] const QList<FavoriteButton> &favorites() const noexcept { return m_favorites; }
    // Rebuilds the chips when the value changed.
    void setFavorites(QList<FavoriteButton> favorites);
    void setCanAdd(bool canAdd);
    // The window asks for the star menu (see StarMenuButton::setOpensMenu).
    void setOpensStarMenu(bool opensStarMenu);

    // The chips shown and the number of them; absent while all are shown unmeasured.
    [[nodiscard]] QList<FavoriteChip *> visibleChips() const;
    [[nodiscard]] std::optional<int> visibleCount() const noexcept { return m_visibleCount; }
    // The favorites in the "More" menu.
    [[nodiscard]] QList<FavoriteButton> overflowFavorites() const;
    [[nodiscard]] QToolButton *moreButton() const noexcept { return m_more; }
    [[nodiscard]] StarMenuButton *starButton() const noexcept { return m_star; }
    [[nodiscard]] QToolButton *addButton() const noexcept { return m_add; }

Q_SIGNALS:
    void favoriteTapped(const Bifold::FileURL &url);
    void addButtonTapped();
    void removeButtonTapped(const Bifold::FileURL &url);
    void starMenuOpened();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class ChipsArea;

    void rebuildChips();
    void updateVisibleCount();
    void layoutChips();
    void showOverflowMenu();
    void showChipMenu(FavoriteChip *chip, const QPoint &position);

    QList<FavoriteButton> m_favorites;
    std::optional<int> m_visibleCount;
    ChipsArea *m_chipsArea = nullptr;
    QList<FavoriteChip *> m_chips;
    QToolButton *m_more = nullptr;
    StarMenuButton *m_star = nullptr;
    QToolButton *m_add = nullptr;
};

} // namespace Bifold
