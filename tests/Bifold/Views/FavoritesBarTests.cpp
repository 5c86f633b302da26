/*
 * Exercises the favorites bar through a shown window: how many chips fit, what goes under More,
 * which chips can be removed, and how the star menu is asked for and acknowledged. BarFixture owns
 * the window and the bar, sends clicks at window level and finds menus as the active popup. Tests
 * set the favorites, act, and then read the bar's accessors or signals. A menu may open only in a
 * later event-loop turn, so a test waits with waitForMenu, or turns the loop before it claims that
 * none came.
 */
#include "Bifold/Views/Panel/FavoritesBar.h"

#include "Bifold/Views/Panel/FavoriteChip.h"
#include "Bifold/Views/Panel/StarMenuButton.h"
#include "Bifold/Views/Panel/VisibleChipCount.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// The title also serves as the id and as the last part of the path: Work becomes /home/Work. A
// removable favorite gets no system image.
FavoriteButton favorite(const QString &title, bool canRemove = false, bool isOpenInPanel = false)
{
    return FavoriteButton{.id = title,
                          .title = title,
                          .systemImage =
                              canRemove ? std::nullopt : std::optional<QString>(u"folder"_s),
                          .showsTitle = true,
                          .url = FileURL::fromPath(u"/home/"_s + title),
                          .isCurrent = false,
                          .isOpenInPanel = isOpenInPanel,
                          .canRemove = canRemove};
}

struct BarFixture
{
    // Declared before the bar, because the bar's initializer needs it as parent; as the parent it
    // also deletes the bar.
    QWidget window;
    FavoritesBar *bar = new FavoritesBar(&window);

    explicit BarFixture(int width = 600)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        window.resize(width, 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    // Runs before the members are destroyed, so no popup is still up when the bar goes.
    ~BarFixture() { closeMenus(); }

    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        // Sent to the window at the widget's centre, so Qt itself picks the target and the click
        // lands as a user's would.
        QTest::mouseClick(window.windowHandle(), button, {},
                          widget->mapTo(&window, widget->rect().center()));
    }
    // The menu that a click or a request opened, once it is on screen.
    static QMenu *waitForMenu()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        // Null when the wait runs out or the popup is no QMenu, so callers test the result before
        // using it.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    static void closeMenus()
    {
        // Asks again after each close, since one popup may have been opened from another.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Lets a pending request run: it waits one event-loop turn.
    static void turnEventLoop()
    {
        // More than one pass, so that work queued during the first is carried out too.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

// What a menu item or button shows for its text: "&&" is one "&", and no mnemonic is taken.
QString shownText(const QString &text)
{
    // An unescaped R&D would yield the mnemonic Alt+D and fail here; R&&D yields none and is
    // turned back into R&D.
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << text.toStdString();
    QString shown = text;
    return shown.replace(u"&&"_s, u"&"_s);
}

QString toolTipText(const QString &toolTip)
{
    QTextDocument document;
    // Makes the choice Qt makes when it shows a tooltip, so escaped markup reads here as it would
    // on screen.
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    return document.toPlainText();
}

TEST(FavoritesBar, ShowsTheChipsThatFitAndTheRestUnderMore)
{
    BarFixture t(400);
    QList<FavoriteButton> favorites;
    for (int index = 0; index < 12; ++index)
        favorites.append(favorite(u"Folder number %1"_s.arg(index)));
    t.bar->setFavorites(favorites);

    // Works out the expected count from the chips' own size hints and the width of the area that
    // holds them, then compares it with the bar. It runs once for each window width.
    const auto expectCountFollowsWidth = [&] {
        QList<qreal> widths;
        for (FavoriteChip *chip : t.bar->findChildren<FavoriteChip *>())
            widths.append(chip->sizeHint().width());
        // The area is reached through a visible chip, or through the More button when no chip
        // fits.
        const QWidget *area = t.bar->visibleChips().isEmpty()
                                  ? t.bar->moreButton()->parentWidget()
                                  : t.bar->visibleChips().first()->parentWidget();
        const std::optional<int> expected = visibleChipCount(widths, area->width());
        ASSERT_TRUE(expected);
        EXPECT_EQ(t.bar->visibleCount(), expected);
        EXPECT_LT(*expected, favorites.size());
        EXPECT_TRUE(t.bar->moreButton()->isVisible());
        // Chips fill up from the front: if 3 of 12 fit, entries 3 to 11 are the overflow.
        EXPECT_EQ(t.bar->overflowFavorites(), favorites.mid(*expected));
        for (FavoriteChip *chip : t.bar->visibleChips())
            EXPECT_TRUE(chip->isVisible());
    };
    expectCountFollowsWidth();
    const int narrowCount = t.bar->visibleCount().value_or(-1);

    t.window.resize(900, 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.bar->width() == 900; }));
    expectCountFollowsWidth();
    // A missing count turns into -1, which fails this check.
    EXPECT_GT(t.bar->visibleCount().value_or(-1), narrowCount);

    // The "More" menu holds the rest, checked where a panel shows the folder.
    favorites.last().isOpenInPanel = true;
    // The changed favorite is the last one, which is sure to be under More, as fewer chips fit
    // than there are favorites.
    t.bar->setFavorites(favorites);
    t.click(t.bar->moreButton());
    QMenu *menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), t.bar->overflowFavorites().size());
    EXPECT_TRUE(items.last()->isChecked());
    EXPECT_FALSE(items.first()->isChecked());
    QSignalSpy tapped(t.bar, &FavoritesBar::favoriteTapped);
    items.last()->trigger();
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.first().first().value<FileURL>(), favorites.last().url);
}

TEST(FavoritesBar, WithoutFavoritesKeepsItsButtons)
{
    BarFixture t;
    t.bar->setFavorites({});
    EXPECT_TRUE(t.bar->visibleChips().isEmpty());
    EXPECT_FALSE(t.bar->moreButton()->isVisible());
    EXPECT_TRUE(t.bar->starButton()->isVisible());
    EXPECT_TRUE(t.bar->addButton()->isVisible());

    t.bar->setCanAdd(false);
    EXPECT_FALSE(t.bar->addButton()->isEnabled());
    t.bar->setCanAdd(true);
    QSignalSpy added(t.bar, &FavoritesBar::addButtonTapped);
    t.click(t.bar->addButton());
    EXPECT_EQ(added.size(), 1);
}

TEST(FavoritesBar, OnlyAStoredFavoriteOffersRemoval)
{
    BarFixture t;
    t.bar->setFavorites({favorite(u"Home"_s), favorite(u"Projects"_s, true)});
    const QList<FavoriteChip *> chips = t.bar->visibleChips();
    ASSERT_EQ(chips.size(), 2);

    t.click(chips[0], Qt::RightButton);
    // Gives a late menu its chance before the next line claims that there is none.
    BarFixture::turnEventLoop();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    t.click(chips[1], Qt::RightButton);
    QMenu *menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), u"Remove from Favorites"_s);
    QSignalSpy removed(t.bar, &FavoritesBar::removeButtonTapped);
    menu->actions().first()->trigger();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().first().value<FileURL>(), FileURL::fromPath(u"/home/Projects"_s));
}

TEST(FavoritesBar, AStarMenuRequestOpensTheMenuOnceUntilWithdrawn)
{
    BarFixture t;
    t.bar->setFavorites({favorite(u"Home"_s), favorite(u"Work"_s, true, true)});
    QSignalSpy opened(t.bar, &FavoritesBar::starMenuOpened);

    t.bar->setOpensStarMenu(true);
    // Repeated on purpose: the second request must not lead to a second menu.
    t.bar->setOpensStarMenu(true);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "only after one event-loop turn";
    QMenu *menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(t.bar->starButton()->openMenu(), menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    BarFixture::turnEventLoop();
    EXPECT_EQ(opened.size(), 0) << "acknowledged only when the menu closes";

    menu->close();
    // wait() looks for a new emission, so the acknowledgement has to come after close() has
    // returned.
    ASSERT_TRUE(opened.wait());
    EXPECT_EQ(opened.size(), 1);

    // The request still stands: no second menu.
    t.bar->setOpensStarMenu(true);
    BarFixture::turnEventLoop();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Withdrawing the request first makes the next true count as a new one.
    t.bar->setOpensStarMenu(false);
    t.bar->setOpensStarMenu(true);
    ASSERT_NE(BarFixture::waitForMenu(), nullptr);
}

TEST(FavoritesBar, AStarMenuChoiceComesBeforeTheAcknowledgement)
{
    BarFixture t;
    t.bar->setFavorites({favorite(u"Home"_s), favorite(u"Work"_s)});
    // Both signals write to one list, which records their order.
    QList<QString> events;
    QObject::connect(t.bar, &FavoritesBar::favoriteTapped, t.bar,
                     [&](const FileURL &url) { events.append(url.path()); });
    QObject::connect(t.bar, &FavoritesBar::starMenuOpened, t.bar,
                     [&] { events.append(u"opened"_s); });
    t.bar->setOpensStarMenu(true);
    QMenu *menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    // A change of the favorites while the menu is up does not shift the choice.
    t.bar->setFavorites({favorite(u"Other"_s), favorite(u"Home"_s), favorite(u"Work"_s)});
    // The open menu still lists Home and Work, so two steps down choose Work; in the new list the
    // second entry would be Home.
    QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
    QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
    QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QList<QString>{u"/home/Work"_s, u"opened"_s}));
}

TEST(FavoritesBar, AStarMenuRequestOfAHiddenBarIsAcknowledgedAtOnce)
{
    BarFixture t;
    // A hidden bar shows no menu, yet the request still gets its acknowledgement.
    t.bar->hide();
    QSignalSpy opened(t.bar, &FavoritesBar::starMenuOpened);
    t.bar->setOpensStarMenu(true);
    ASSERT_TRUE(opened.wait());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(FavoritesBar, ShowsANameWithMarkupAndAmpersandsWordForWord)
{
    BarFixture t;
    const QString name = u"<b>R&D</b>\tx"_s;
    FavoriteButton stored = favorite(name, true, true);
    t.bar->setFavorites({stored});
    ASSERT_EQ(t.bar->visibleChips().size(), 1);
    FavoriteChip *chip = t.bar->visibleChips().first();
    // The tab becomes a space in the shown title, while the accessible name and the tooltip keep
    // the original.
    EXPECT_EQ(chip->shownTitle(), u"<b>R&D</b> x"_s);
    EXPECT_EQ(chip->accessibleName(), name);
    EXPECT_EQ(shownText(chip->text()), u"<b>R&D</b> x"_s);
    EXPECT_EQ(toolTipText(chip->toolTip()), u"/home/"_s + name);

    // No mnemonic: Alt+D clicks nothing.
    QSignalSpy tapped(t.bar, &FavoritesBar::favoriteTapped);
    QTest::keyClick(t.window.windowHandle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(tapped.size(), 0);

    t.click(t.bar->starButton());
    QMenu *menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(shownText(menu->actions().first()->text()), u"<b>R&D</b> x"_s);
    // Closed first, or the next waitForMenu would find this menu still up.
    menu->close();

    // The same in "More", with a bar too narrow for the chip.
    t.window.resize(120, 40);
    // At this width no chip fits, so the single favorite moves under More.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.bar->visibleCount() == 0; }));
    ASSERT_EQ(t.bar->visibleCount(), 0);
    t.click(t.bar->moreButton());
    menu = BarFixture::waitForMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(shownText(menu->actions().first()->text()), u"<b>R&D</b> x"_s);
}

} // namespace
} // namespace Bifold
