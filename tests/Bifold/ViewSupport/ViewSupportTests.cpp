/*
 * Tests small widgets and helpers: drawn symbols, labels that show markup as typed, window-modal
 * dialogs and a placeholder made of symbol, title and description. Drawings are checked for
 * visible pixels and not for their shape, so a redesigned symbol still passes. Cases that depend
 * on visibility or layout show real windows and wait until they are exposed, and all widgets here
 * need an existing QApplication.
 */
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/Sheets.h"
#include "Bifold/ViewSupport/SystemImage.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// Stops at the first pixel with an alpha above 0, so one faint pixel of any colour is enough. An
// image of size 0 by 0 runs no loop and gives false.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Text that a rich-text label would show as something else: tags, an entity, a link.
const QString markup = u"<b>bold</b> &amp; <a href=\"file:///etc\">link</a>"_s;

// The last name must also produce a drawn image, so callers can pass a name without first checking
// that it is known.
TEST(SystemImage, DrawsEveryKnownSymbolAndUnknownNames)
{
    for (const QString &symbol :
         {u"magnifyingglass"_s, u"house"_s, u"doc.text"_s, u"arrow.down.circle"_s,
          u"desktopcomputer"_s, u"folder"_s, u"star"_s, u"terminal"_s, u"internaldrive"_s, u"doc"_s,
          u"doc.richtext"_s, u"photo"_s, u"tablecells"_s, u"music.note"_s,
          u"folder.badge.questionmark"_s, u"no.such.symbol"_s}) {
        SCOPED_TRACE(symbol.toStdString());
        const QImage image = systemImage(symbol).pixmap(20, 20).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(hasInk(image));
    }
}

// Rows can be selected or disabled, so each glyph needs visible pixels in those modes too.
TEST(SystemImage, DrawsThePanelRowGlyphsAndCachesEachSymbol)
{
    for (const QString &symbol :
         {u"arrow.uturn.backward"_s, u"link"_s, u"externaldrive"_s, u"film"_s}) {
        SCOPED_TRACE(symbol.toStdString());
        const QIcon icon = systemImage(symbol);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Disabled})
            EXPECT_TRUE(hasInk(icon.pixmap(QSize(20, 20), mode).toImage()));
        // Icons built separately get different cache keys even if they look alike, so equal keys
        // show that the second call returned the icon made by the first.
        EXPECT_EQ(systemImage(symbol).cacheKey(), icon.cacheKey());
    }
}

// Covers text given to the constructor and text set later, since both ways have to stay plain.
TEST(PlainTextLabel, ShowsMarkupAsTypedWithoutLinks)
{
    // A label laid out as rich text would be as wide as "bold & link"; shown as typed, it is
    // as wide as every character of the markup.
    const PlainTextLabel label(markup);
    EXPECT_EQ(label.text(), markup);
    EXPECT_GE(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(markup));
    EXPECT_FALSE(label.openExternalLinks());
    EXPECT_FALSE(label.textInteractionFlags() & Qt::LinksAccessibleByMouse);

    PlainTextLabel later;
    later.setText(markup);
    EXPECT_GE(later.sizeHint().width(), later.fontMetrics().horizontalAdvance(markup));
}

// A message box makes its own labels, and the one for the informative text exists only after
// setInformativeText(). The conversion therefore comes after both texts are set.
TEST(PlainTextLabel, TurnsEveryLabelOfAMessageBoxPlainAndKeepsSelection)
{
    QMessageBox box;
    box.setText(markup);
    box.setInformativeText(markup);
    // This value combines selecting by mouse with following links by mouse and keyboard. The
    // conversion has to remove both link flags and keep the selection.
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    showLabelsAsPlainText(&box);
    int textLabels = 0;
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() != markup)
            continue;
        ++textLabels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    // The loop skips labels with other text, so without this count it could match nothing and
    // still pass. The two are the main and the informative text.
    EXPECT_EQ(textLabels, 2);
}

// Closing by key and closing from code must end alike, with one finished signal and the dialog
// deleted, so whoever opens a sheet does not have to delete it.
TEST(Sheets, OpenWindowModalWithoutBlockingAndGoAwayWhenClosed)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "closed by Escape" : "closed by the model");
        // A QPointer turns null when its object is destroyed, which is how the deletion is seen
        // below. The parent alone would keep the dialog until the window itself goes.
        QPointer<QDialog> sheet = new QDialog(&window);
        QSignalSpy finished(sheet.data(), &QDialog::finished);
        openSheet(sheet); // returns at once: an exec() would not come back here
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QApplication::activeModalWidget(), sheet.data());

        if (byEscape)
            QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        else
            sheet->close();
        EXPECT_EQ(finished.count(), 1);
        // A dialog that deletes itself on closing does so by a deferred event, which normally
        // waits for control to return to the event loop. Sending such events here makes it happen
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
    }
}

TEST(ContentUnavailableView, ShowsSymbolTitleAndDescriptionAsTyped)
{
    ContentUnavailableView view(u"folder.badge.questionmark"_s, markup,
                                u"The folder could not be read."_s);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The labels come in the order of the view's child objects, so the title has to stay ahead of
    // the description for these indexes to hold.
    const auto labels = view.findChildren<PlainTextLabel *>();
    ASSERT_EQ(labels.size(), 2);
    const PlainTextLabel *title = labels.at(0);
    const PlainTextLabel *description = labels.at(1);
    EXPECT_EQ(title->text(), markup);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(description->text(), u"The folder could not be read."_s);

    // The symbol lies above the title.
    const auto *image = view.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // The search has no name to go by and takes the first direct QLabel child, so the symbol has
    // to come before any other direct label.
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(hasInk(image->pixmap().toImage()));
    // Widget coordinates grow downwards, so the smaller value is the higher one.
    EXPECT_LT(image->geometry().bottom(), title->geometry().top());

    // The pointer from above is used again, so clearing the description has to hide its label and
    // not delete it.
    view.setDescription({});
    EXPECT_FALSE(description->isVisible());
    view.setTitle(u"Folder is empty"_s);
    view.setSymbol(u"folder"_s);
    EXPECT_EQ(view.title(), u"Folder is empty"_s);
    EXPECT_EQ(view.symbol(), u"folder"_s);
}

TEST(ContentUnavailableView, WithoutADescriptionShowsOnlySymbolAndTitle)
{
    ContentUnavailableView view(u"doc"_s, u"Can't preview this file"_s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.description().isEmpty());
    // Counts the labels that are visible, not those that exist, so a hidden label for the missing
    // description is allowed.
    int visibleTexts = 0;
    for (const PlainTextLabel *label : view.findChildren<PlainTextLabel *>())
        visibleTexts += label->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleTexts, 1);
}

} // namespace
} // namespace Bifold
