/*
 * Shows the favorites as a row of chips, as many as the width allows, and offers the others in a
 * menu behind an arrow button. setFavorites() replaces the chips; that and each resize of the
 * chips area lead to updateVisibleCount(), which picks the count, and on to layoutChips(), which
 * places or hides the chips. m_favorites and m_chips run in the same order, so the one count
 * splits both into a shown and an overflowing part. The bar changes no favorites itself: clicks
 * and menu choices leave it as signals carrying the folder's URL.
 */
#include "FavoritesBar.h"

#include "Bifold/ViewSupport/SystemImage.h"
#include "Bifold/ViewSupport/WidgetText.h"
#include "FavoriteChip.h"
#include "StarMenuButton.h"
#include "VisibleChipCount.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

constexpr int chipSpacing = 2;
constexpr QSize iconButtonSize(22, 26);

QToolButton *iconButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(systemImage(symbol));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(iconButtonSize);
    return button;
}

// The thin line between the chips and the buttons: 1 x 14 with 4 pixels on either side.
class Separator final : public QWidget
{
public:
    explicit Separator(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(9, 14);
        // Clicks on the line go to the bar beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = palette().color(QPalette::Mid);
        color.setAlphaF(0.7F);
        painter.fillRect(QRect(4, 0, 1, height()), color);
    }
};

} // namespace

// Lays the chips out by hand: a layout would make the chips shown part of the bar's minimum
// width, and the count would then move the width it is computed from.
class FavoritesBar::ChipsArea final : public QWidget
{
public:
    explicit ChipsArea(FavoritesBar *bar)
        : QWidget(bar)
        , m_bar(bar)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The hinted width is zero, so the bar can be made narrower than its chips; the stretch in the
    // bar's layout gives the area its real width.
    [[nodiscard]] QSize sizeHint() const override { return {0, iconButtonSize.height()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override { m_bar->updateVisibleCount(); }

private:
    FavoritesBar *m_bar;
};

FavoritesBar::FavoritesBar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);

    m_chipsArea = new ChipsArea(this);
    layout->addWidget(m_chipsArea, 1);

    // A child of the chips area but in no layout: layoutChips() moves it to just behind the last
    // chip shown.
    m_more = iconButton(u"chevron.down"_s, m_chipsArea);
    m_more->setToolTip(tr("More"));
    m_more->setAccessibleName(tr("More"));
    m_more->hide();
    connect(m_more, &QToolButton::clicked, this, &FavoritesBar::showOverflowMenu);

    layout->addWidget(new Separator(this));

    m_star = new StarMenuButton(this);
    layout->addWidget(m_star);
    connect(m_star, &StarMenuButton::favoriteTapped, this, &FavoritesBar::favoriteTapped);
    connect(m_star, &StarMenuButton::menuOpened, this, &FavoritesBar::starMenuOpened);

    m_add = iconButton(u"plus"_s, this);
    m_add->setToolTip(tr("Add current folder"));
    m_add->setAccessibleName(tr("Add favorite"));
    layout->addWidget(m_add);
    connect(m_add, &QToolButton::clicked, this, &FavoritesBar::addButtonTapped);
}

void FavoritesBar::setFavorites(QList<FavoriteButton> favorites)
{
    // An unchanged list keeps the existing chips, and with them a press in progress or an open
    // chip menu's origin.
    if (favorites == m_favorites)
        return;
    m_favorites = std::move(favorites);
    m_star->setFavorites(m_favorites);
    rebuildChips();
}

void FavoritesBar::setCanAdd(bool canAdd)
{
    m_add->setEnabled(canAdd);
}

void FavoritesBar::setOpensStarMenu(bool opensStarMenu)
{
    m_star->setOpensMenu(opensStarMenu);
}

QList<FavoriteChip *> FavoritesBar::visibleChips() const
{
    // Until a count has been worked out, every chip counts as visible and overflowFavorites() is
    // empty.
    return m_chips.mid(0, m_visibleCount.value_or(int(m_chips.size())));
}

QList<FavoriteButton> FavoritesBar::overflowFavorites() const
{
    if (!m_visibleCount)
        return {};
    return m_favorites.mid(*m_visibleCount);
}

void FavoritesBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = palette().color(QPalette::Mid);
    color.setAlphaF(0.45F);
    painter.fillRect(QRect(0, 0, width(), 1), color);
}

void FavoritesBar::rebuildChips()
{
    // A chip may be rebuilt away from inside its own click.
    for (FavoriteChip *chip : std::as_const(m_chips)) {
        // Hidden at once because the deletion waits for the event loop; until then the old chip
        // would show among the new ones.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const FavoriteButton &favorite : std::as_const(m_favorites)) {
        auto *chip = new FavoriteChip(favorite, m_chipsArea);
        // Copied for the lambda, which outlives this loop's reference.
        const FileURL url = favorite.url;
        connect(chip, &QToolButton::clicked, this, [this, url] { Q_EMIT favoriteTapped(url); });
        if (favorite.canRemove) {
            chip->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(chip, &QWidget::customContextMenuRequested, this,
                    [this, chip](const QPoint &position) { showChipMenu(chip, position); });
        } else {
            // Swallows the right click here; other policies could hand it on to the parent widget.
            chip->setContextMenuPolicy(Qt::PreventContextMenu);
        }
        m_chips.append(chip);
    }
    updateVisibleCount();
    layoutChips();
}

// Works out how many chips fit from their hinted widths, then always lays out again, since a
// resize may alter the height even when the count stays the same.
void FavoritesBar::updateVisibleCount()
{
    QList<qreal> widths;
    widths.reserve(m_chips.size());
    for (const FavoriteChip *chip : std::as_const(m_chips))
        widths.append(chip->sizeHint().width());
    // Before the area has a width the count stays as it is; with no favorites it is moot.
    if (const std::optional<int> count = visibleChipCount(widths, m_chipsArea->width()))
        m_visibleCount = count;
    else if (m_favorites.isEmpty())
        m_visibleCount.reset();
    layoutChips();
}

void FavoritesBar::layoutChips()
{
    const int height = m_chipsArea->height();
    const int shown = m_visibleCount.value_or(int(m_chips.size()));
    int x = 0;
    // With chips 60, 50 and 70 wide and two of them shown, the chips start at 0 and 62, the third
    // is hidden and the arrow goes to 114.
    for (int index = 0; index < m_chips.size(); ++index) {
        FavoriteChip *chip = m_chips[index];
        if (index >= shown) {
            // Kept and only hidden, so a wider bar can show it again without a rebuild.
            chip->hide();
            continue;
        }
        const QSize size = chip->sizeHint();
        chip->setGeometry(x, (height - size.height()) / 2, size.width(), size.height());
        chip->show();
        x += size.width() + chipSpacing;
    }
    const bool hasOverflow = shown < m_chips.size();
    if (hasOverflow) {
        m_more->move(x, (height - m_more->height()) / 2);
        m_more->show();
    }
    m_more->setVisible(hasOverflow);
}

void FavoritesBar::showOverflowMenu()
{
    auto *menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const FavoriteButton &favorite : overflowFavorites()) {
        // A favorite without a symbol gets a folder here, although its chip shows the title alone.
        QAction *item = menu->addAction(systemImage(favorite.systemImage.value_or(u"folder"_s)),
                                        buttonText(favorite.title));
        item->setCheckable(true);
        item->setChecked(favorite.isOpenInPanel);
        const FileURL url = favorite.url;
        connect(item, &QAction::triggered, this, [this, url] { Q_EMIT favoriteTapped(url); });
    }
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

void FavoritesBar::showChipMenu(FavoriteChip *chip, const QPoint &position)
{
    // The menu belongs to the bar and not to the chip, which a new list of favorites may delete
    // while the menu is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied now for the same reason: the action must not reach back to the chip when it is
    // triggered.
    const FileURL url = chip->favorite().url;
    QAction *remove = menu->addAction(tr("Remove from Favorites"));
    connect(remove, &QAction::triggered, this, [this, url] { Q_EMIT removeButtonTapped(url); });
    menu->popup(chip->mapToGlobal(position));
}

} // namespace Bifold
