/*
 * Shows the settings window and works it with mouse clicks, then checks what accessibility
 * announces, which choices were applied, what was stored and which pixels were drawn. The fixture
 * puts a recording icon client in place before a view is built. Choices are checked through
 * SettingsStore::standard(), so a choice made in one view is there for the next. The test that
 * takes the artwork away runs in a child process, as that change affects the whole process.
 */
#include "Settings/Views/SettingsView.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Settings/AppIconClient.h"
#include "Settings/SettingsBundle.h"
#include "Settings/SettingsStore.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

// The resources' cleanup function is declared at global namespace, as the registration is.
static void unregisterSettingsResources()
{
    Q_CLEANUP_RESOURCE(Settings);
}

namespace Bifold {
namespace {

class SettingsViewTest : public testing::Test
{
protected:
    SettingsViewTest()
    {
        AppIconClient recording;
        recording.apply = [this](AppIconChoice choice) { m_applied.append(choice); };
        m_dependencies->set(recording);
    }

    // Gives null when no button has the caption, so a caller that clicks the result checks it
    // first.
    static QAbstractButton *button(const SettingsView &view, const QString &caption)
    {
        for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>()) {
            if (candidate->accessibleName() == caption)
                return candidate;
        }
        return nullptr;
    }

    // The buttons in their order, each as "caption" or "caption (selected)", as an accessibility
    // reader announces them.
    static QStringList announced(const SettingsView &view)
    {
        QStringList result;
        for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>()) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(candidate);
            const QString name = accessible->text(QAccessible::Name);
            result.append(accessible->state().checked ? name + u" (selected)"_qs : name);
        }
        return result;
    }

    static void click(SettingsView &view, QAbstractButton *target)
    {
        // The event goes to the top-level window, and Qt delivers it to whatever lies at that
        // point, so the button's centre is mapped to view coordinates. The view must have been
        // shown before, since windowHandle() is null until the native window exists.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {},
                          target->mapTo(&view, target->rect().center()));
    }

    QList<AppIconChoice> m_applied;

private:
    // Declared after m_applied and so destroyed before it: the scope holding the recording client
    // ends while the list its lambda appends to still exists.
    ScopedDependencies m_dependencies{Dependencies::test()};
};

TEST_F(SettingsViewTest, MarksStoresAndAppliesTheChosenIcon)
{
    const QByteArray file =
        QFile::encodeName(Testing::testHome() + u"/.config/bifold/settings.json"_qs);
    {
        SettingsView view;
        EXPECT_EQ(view.size(), QSize(480, 280));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(announced(view), (QStringList{u"Default (selected)"_qs, u"Quillmark"_qs}));
        // Showing the window has applied the stored choice once, before any click.
        EXPECT_EQ(m_applied, QList<AppIconChoice>{AppIconChoice::standard});

        QAbstractButton *quillmark = button(view, u"Quillmark"_qs);
        ASSERT_NE(quillmark, nullptr);
        click(view, quillmark);
        EXPECT_EQ(announced(view), (QStringList{u"Default"_qs, u"Quillmark (selected)"_qs}));
        EXPECT_EQ(m_applied.last(), AppIconChoice::quillmark);
        EXPECT_EQ(SettingsStore::standard()->values().appIcon, AppIconChoice::quillmark);

        // The selected one applies again and changes nothing on screen.
        click(view, quillmark);
        EXPECT_EQ(m_applied,
                  (QList<AppIconChoice>{AppIconChoice::standard, AppIconChoice::quillmark,
                                        AppIconChoice::quillmark}));
        EXPECT_EQ(announced(view), (QStringList{u"Default"_qs, u"Quillmark (selected)"_qs}));

        // Showing the window again applies the stored choice again.
        view.hide();
        view.show();
        // Three entries were there before: one from the first showing and two from the clicks. The
        // second showing adds the fourth.
        EXPECT_EQ(m_applied.size(), 4);
        EXPECT_EQ(m_applied.last(), AppIconChoice::quillmark);
    }
    // Pending writes must end before the file is compared.
    SettingsStore::standard()->flush();
    EXPECT_EQ(Testing::readFile(file), R"({"appIcon":"quillmark"})");

    // No click happens here, so the selection can only come from the stored choice.
    SettingsView reopened;
    reopened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reopened));
    EXPECT_EQ(announced(reopened), (QStringList{u"Default"_qs, u"Quillmark (selected)"_qs}));
}

// The colours inside the artwork square of a button.
QSet<QRgb> artworkColours(QAbstractButton *target)
{
    const QImage image = target->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // The square is centred across the button and starts 12 pixels below its top edge.
    const int left = (target->width() - SettingsView::artworkSize) / 2;
    QSet<QRgb> colours;
    // Samples every fourth logical pixel. The grabbed image is in device pixels, so each point is
    // multiplied by the scale: at a ratio of 2, the point (20, 12) reads the pixel (40, 24).
    for (int y = 12; y < 12 + SettingsView::artworkSize; y += 4) {
        for (int x = left; x < left + SettingsView::artworkSize; x += 4)
            colours.insert(image.pixel(QPoint(x, y) * scale));
    }
    return colours;
}

// Reports through its result instead of test macros, because the caller turns it into the exit
// code of a child process.
bool missingArtworkLeavesAnEmptySquare(const QList<AppIconChoice> &applied)
{
    // The bundle is found, then its artwork goes away.
    (void)settingsBundle();
    unregisterSettingsResources();
    const Testing::IssueCapture issues;
    SettingsView view;
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    QAbstractButton *quillmark = nullptr;
    QAbstractButton *standard = nullptr;
    // The conditional picks which pointer to assign, so a button not named Quillmark is taken as
    // the standard one.
    for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>())
        (candidate->accessibleName() == u"Quillmark"_qs ? quillmark : standard) = candidate;
    // One colour over all samples means that nothing was drawn in the square. It is measured
    // before the click changes the selection.
    const bool empty = artworkColours(quillmark).size() == 1;
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {},
                      quillmark->mapTo(&view, quillmark->rect().center()));
    return empty && quillmark->isChecked() && !standard->isChecked() &&
           SettingsStore::standard()->values().appIcon == AppIconChoice::quillmark &&
           applied.last() == AppIconChoice::quillmark && !issues.messages().isEmpty();
}

TEST_F(SettingsViewTest, PresentArtworkFillsItsSquare)
{
    SettingsView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The counterpart of the empty square check: the same sampling does find several colours when
    // the artwork is there.
    EXPECT_GT(artworkColours(button(view, u"Quillmark"_qs)).size(), 1);
}

// In a fresh process: the artwork is made once per process.
TEST_F(SettingsViewTest, MissingArtworkShowsAnEmptySquareAndIsStillChosen)
{
    // This style runs the test binary anew for the child. A plain fork would inherit artwork
    // already made by earlier tests, and the square would not be empty.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child, so the resources stay registered for the other tests in the parent. A
    // true result becomes exit code 0, the only one accepted.
    EXPECT_EXIT(std::exit(missingArtworkLeavesAnEmptySquare(m_applied) ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Bifold
