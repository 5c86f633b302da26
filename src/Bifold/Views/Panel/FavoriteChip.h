#pragma once

#include "Bifold/ViewModel/FavoriteButton.h"

#include <QToolButton>

namespace Bifold {

// One chip of the favorites bar: the favorite's symbol and/or title at 11.5 pixels, 8 pixels of
// padding on either side, at least 26 high; accent-coloured on a 16 % accent fill while it is
// the panel's folder, else secondary, tinted with 8 % of the text colour while pressed. Its
// tooltip is the folder's path and its accessible name the title, both word for word.
class FavoriteChip final : public QToolButton
{
    Q_OBJECT

public:
    explicit FavoriteChip(FavoriteButton favorite, QWidget *parent = nullptr);

    [[nodiscard]] const FavoriteButton &favorite() const noexcept { return m_favorite; }
    // The title as the chip draws it (a tab as a space); empty for a chip that shows its
    // symbol alone.
    [[nodiscard]] QString shownTitle() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] bool showsSymbol() const;
    [[nodiscard]] QFont chipFont() const;

    FavoriteButton m_favorite;
};

} // namespace Bifold
