/*
 * Tests the Settings, About and Keyboard Shortcuts windows and the views inside two of them.
 * AuxiliaryWindows is given a function that supplies the help sections; it makes a window when its
 * id is first opened and shows the same one again after a close. The view tests look up labels by
 * object name or by child order and check their text, format and measures. They show the window
 * first, because sizes settle only when it is laid out.
 */
#include "Bifold/Views/Window/AuxiliaryWindows.h"

#include "Bifold/Views/AboutView.h"
#include "Bifold/Views/BifoldCommands.h"
#include "Bifold/Views/KeyboardShortcutsView.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

// Covers the awkward inputs at once: text that looks like markup, a bare ampersand, a section
// without entries, and a summary too long for one line.
const QList<HelpSection> fixtureSections = {
    {QStringLiteral("Panels"),
     {{QStringLiteral("Tab"), QStringLiteral("Switch to the other panel")},
      {QStringLiteral("Ctrl+<b>"), QStringLiteral("A summary long enough to wrap inside the "
                                                  "remaining width of the window & more, "
                                                  "and then some more words, and more words "
                                                  "again, until no window of 720 can hold "
                                                  "all of it on one single line of text")}}},
    {QStringLiteral("Empty"), {}},
    {QStringLiteral("Viewer"), {{QStringLiteral("F3"), QStringLiteral("View")}}},
};

QStringList topLevelTitles()
{
    QStringList titles;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        // Closed windows can still exist and be listed here, so hidden ones are left out.
        if (widget->isVisible())
            titles.append(widget->windowTitle());
    }
    return titles;
}

TEST(AuxiliaryWindows, EachWindowIsMadeOnceAndReopenedWithItsSize)
{
    AuxiliaryWindows windows([] { return fixtureSections; });
    for (const QStringView id : {SettingsWindow::id, AboutWindow::id, KeyboardShortcutsWindow::id})
        EXPECT_EQ(windows.window(id), nullptr);

    windows.open(SettingsWindow::id);
    QWidget *settings = windows.window(SettingsWindow::id);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settings->close();
    windows.open(SettingsWindow::id);
    EXPECT_EQ(windows.window(SettingsWindow::id), settings);
    EXPECT_TRUE(settings->isVisible());
    // Exactly one title proves that reopening showed the old window and made no second one.
    EXPECT_EQ(topLevelTitles(), QStringList{QStringLiteral("Settings")});
    EXPECT_EQ(settings->size(), QSize(480, 280));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize());

    windows.open(AboutWindow::id);
    QWidget *about = windows.window(AboutWindow::id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->width(), AboutView::width);
    EXPECT_EQ(about->minimumSize(), about->maximumSize());

    windows.open(KeyboardShortcutsWindow::id);
    QWidget *shortcuts = windows.window(KeyboardShortcutsWindow::id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shortcuts));
    EXPECT_EQ(shortcuts->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(shortcuts->size(), QSize(720, 640));
    EXPECT_EQ(shortcuts->minimumSize(), QSize(640, 480));
    EXPECT_GT(shortcuts->maximumWidth(), 720) << "Keyboard Shortcuts can be resized";

    windows.closeAll();
    EXPECT_TRUE(topLevelTitles().isEmpty());
    // closeAll() closed the window without deleting it: opening it again gives the same object as
    // before.
    windows.open(AboutWindow::id);
    EXPECT_EQ(windows.window(AboutWindow::id), about);
}

TEST(AboutView, ShowsTheVersionOrElseVersionAloneAtItsFixedWidth)
{
    struct Case
    {
        QString version;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("0.1"), QStringLiteral("Version 0.1")},
        {QString(), QStringLiteral("Version")},
        {QStringLiteral("0.1 built from a long description of the tree it was built from"),
         QStringLiteral("Version 0.1 built from a long description of the tree it was built "
                        "from")},
    };
    // The version belongs to the whole application, so the old value is kept here and put back
    // after the loop.
    const QString saved = QCoreApplication::applicationVersion();
    // One flat colour makes the icon label easy to check: a scaled copy has the same red at pixel
    // 10, 10.
    QPixmap artwork(256, 256);
    artwork.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(artwork));
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.expected.toStdString());
        QCoreApplication::setApplicationVersion(entry.version);
        // Made anew for each case and after the version is set, so the About window is built with
        // that version.
        AuxiliaryWindows windows([] { return QList<HelpSection>{}; });
        windows.open(AboutWindow::id);
        QWidget *window = windows.window(AboutWindow::id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const auto *version = window->findChild<QLabel *>(QStringLiteral("version"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), entry.expected);
        EXPECT_EQ(version->textFormat(), Qt::PlainText);
        EXPECT_TRUE(version->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_EQ(window->width(), 320);
        // The label may take at most 320 - 64 = 256, so the long version has to wrap instead of
        // stretching the window.
        EXPECT_LE(version->width(), 320 - 2 * 32);

        const auto *icon = window->findChild<QLabel *>(QStringLiteral("icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(128, 128));
        EXPECT_EQ(icon->pixmap().toImage().pixelColor(10, 10), QColor(Qt::red));
        EXPECT_EQ(icon->accessibleName(), QStringLiteral("Bifold"));
        const auto *link = window->findChild<QLabel *>(QStringLiteral("supportLink"));
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->text().contains(QStringLiteral("mailto:") +
                                          AboutView::supportAddress.toString()));
        EXPECT_TRUE(link->openExternalLinks());
    }
    QCoreApplication::setApplicationVersion(saved);
}

TEST(KeyboardShortcutsView, ShowsEverySectionInOrderAsPlainSelectableText)
{
    KeyboardShortcutsView view(fixtureSections);
    view.resize(720, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QStringList texts;
    // The labels come in the order of the widget tree, so the texts gathered here also show the
    // order of sections and rows.
    for (const QLabel *label : view.widget()->findChildren<QLabel *>()) {
        texts.append(label->text());
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }
    // The section without entries adds its heading and nothing else.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Panels"), QStringLiteral("Tab"),
                                  QStringLiteral("Switch to the other panel"),
                                  QStringLiteral("Ctrl+<b>"), fixtureSections[0].entries[1].summary,
                                  QStringLiteral("Empty"), QStringLiteral("Viewer"),
                                  QStringLiteral("F3"), QStringLiteral("View")}));
    // Indexes follow the list above: 1 and 2 are the first key and its summary, 3 and 4 the second
    // pair, whose summary is the long one.
    const auto labels = view.widget()->findChildren<QLabel *>();
    // Keys and summaries share each row, on one baseline (their fonts differ); a long summary
    // wraps instead of widening the view.
    const auto baseline = [](const QLabel *label) {
        // Adds the label's top, the inset of its contents and the font's ascent: a label at 10
        // with inset 2 and ascent 12 has its baseline at 24.
        return label->y() + label->contentsRect().top() + QFontMetrics(label->font()).ascent();
    };
    EXPECT_NEAR(baseline(labels[1]), baseline(labels[2]), 1);
    EXPECT_GT(labels[4]->height(), labels[3]->height());
    EXPECT_LE(view.widget()->width(), view.viewport()->width());
    // A narrow and a wide letter with the same advance mean that the keys are set in a fixed-pitch
    // font.
    const QFontMetrics keyMetrics(labels[1]->font());
    EXPECT_EQ(keyMetrics.horizontalAdvance(u'i'), keyMetrics.horizontalAdvance(u'W'));

    const KeyboardShortcutsView empty({});
    EXPECT_TRUE(empty.widget()->findChildren<QLabel *>().isEmpty());
}

} // namespace
} // namespace Bifold
