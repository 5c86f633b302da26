/*
 * Shows a VolumeButtonBar in a small window and checks its buttons, its eject menu and its
 * scrolling with real mouse, key and wheel events. Each test fills the bar through setVolumes()
 * and then reads the buttons back from it or watches its signals with a QSignalSpy. The fixture
 * owns the window and closes any popup left open at the end.
 */
#include "Bifold/Views/Panel/VolumeButtonBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// The id keeps the path as given, while the URL gets a closing slash if it lacks one: "/media/A"
// becomes "/media/A/" and "/" stays "/".
VolumeItem volume(const QString &path, const QString &name, bool canEject = false)
{
    return VolumeItem{.id = path,
                      .url = FileURL::fromPath(path.endsWith(u'/') ? path : path + u'/'),
                      .name = name,
                      .capacity = 1'000,
                      .canEject = canEject};
}

struct VolumeBarFixture
{
    QWidget window;
    // The window is the parent and deletes the bar, so the raw pointer is valid for the life of
    // the fixture.
    VolumeButtonBar *bar = new VolumeButtonBar(&window);

    VolumeBarFixture()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(bar);
        // The stretch takes the spare width, so the bar is laid out by its own size wishes and not
        // simply pulled across the window.
        layout->addStretch(1);
        window.resize(600, 40);
        window.show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    ~VolumeBarFixture()
    {
        // Popups can be stacked, so closing goes on until none is active. One left open would
        // catch the mouse input of the next test.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window.windowHandle(), button, {},
                          widget->mapTo(&window, widget->rect().center()));
    }
};

TEST(VolumeButtonBar, ShowsOneButtonPerVolumeAndEmphasisesTheCurrentOne)
{
    VolumeBarFixture t;
    EXPECT_TRUE(t.bar->buttons().isEmpty());

    t.bar->setVolumes({volume(u"/"_s, u"Root"_s), volume(u"/media/A"_s, u"A&B"_s)});
    // Reads the buttons anew on each call and returns the indexes of the bold ones, so it shows
    // both which volume is emphasised and that no other is.
    const auto boldButtons = [&] {
        QList<int> bold;
        for (int index = 0; index < t.bar->buttons().size(); ++index) {
            if (t.bar->buttons()[index]->font().weight() > QFont::Normal)
                bold.append(index);
        }
        return bold;
    };
    ASSERT_EQ(t.bar->buttons().size(), 2);
    EXPECT_EQ(boldButtons(), QList<int>{});
    t.bar->setCurrentPath(u"/elsewhere"_s);
    EXPECT_EQ(boldButtons(), QList<int>{});
    t.bar->setCurrentPath(u"/media/A"_s);
    EXPECT_EQ(boldButtons(), QList<int>{1});
    for (QToolButton *button : t.bar->buttons())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);

    // "A&B" is shown as it is and gives no Alt+B.
    QToolButton *ab = t.bar->buttons()[1];
    // In a button text "&&" stands for one visible ampersand; a single one would make the B a
    // shortcut.
    EXPECT_EQ(ab->text(), u"A&&B"_s);
    EXPECT_TRUE(QKeySequence::mnemonic(ab->text()).isEmpty());
    QSignalSpy tapped(t.bar, &VolumeButtonBar::volumeTapped);
    QTest::keyClick(t.window.windowHandle(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(tapped.size(), 0);
    t.click(ab);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.first().first().value<VolumeItem>().id, u"/media/A"_s);
}

TEST(VolumeButtonBar, OffersEjectOnlyForAVolumeThatCanBeEjected)
{
    VolumeBarFixture t;
    t.bar->setVolumes({volume(u"/"_s, u"Root"_s), volume(u"/media/Stick"_s, u"Stick"_s, true)});
    QSignalSpy ejected(t.bar, &VolumeButtonBar::ejectButtonTapped);

    t.click(t.bar->buttons()[0], Qt::RightButton);
    // The absence of a menu cannot be waited for, so a few turns of the event loop give one the
    // chance to appear.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    t.click(t.bar->buttons()[1], Qt::RightButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), u"Eject"_s);
    // Triggering the action does not close the menu; the fixture does that.
    menu->actions().first()->trigger();
    ASSERT_EQ(ejected.size(), 1);
    EXPECT_EQ(ejected.first().first().value<VolumeItem>().id, u"/media/Stick"_s);
}

TEST(VolumeButtonBar, ScrollsSidewaysWhenNarrowerThanItsButtons)
{
    VolumeBarFixture t;
    // Twelve long names need far more than 200 pixels, so the narrow window below is sure to force
    // scrolling.
    QList<VolumeItem> volumes;
    for (int index = 0; index < 12; ++index)
        volumes.append(volume(u"/media/V%1"_s.arg(index), u"Volume number %1"_s.arg(index)));
    t.bar->setVolumes(volumes);
    // With room it is as wide as its buttons.
    t.window.resize(3000, 40);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return t.bar->width() >= t.bar->widget()->sizeHint().width(); }));
    EXPECT_EQ(t.bar->horizontalScrollBar()->maximum(), 0);

    t.window.resize(200, 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.bar->horizontalScrollBar()->maximum() > 0; }));
    ASSERT_GT(t.bar->horizontalScrollBar()->maximum(), 0);
    // The range exists although no scroll bar is shown, so the wheel has to move it.
    EXPECT_FALSE(t.bar->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(t.bar->verticalScrollBar()->isVisible());

    // A vertical wheel turn scrolls it sideways.
    QWheelEvent wheel(QPointF(10, 10), t.bar->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A scroll area receives wheel events through its viewport. The turn of -120 is one notch down
    // with no sideways part, so a value above 0 proves the redirection.
    QApplication::sendEvent(t.bar->viewport(), &wheel);
    EXPECT_GT(t.bar->horizontalScrollBar()->value(), 0);
}

} // namespace
} // namespace Bifold
