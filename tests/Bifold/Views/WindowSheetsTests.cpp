/*
 * Checks the sheets and the launcher overlay that a window shows for its model's state. A test
 * changes the model, fetches the resulting widget with shown() or findChild(), acts on it with key
 * events, clicks or close(), and reads the outcome back from the model. Data runs both ways: the
 * sheets follow the model, and typing, confirming or dismissing writes to it. A closed sheet is
 * deleted later, so tests call deleteClosed() before they expect a QPointer to be null or open the
 * next sheet.
 */
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/Views/Sheets/FileViewerSheet.h"
#include "Bifold/Views/Sheets/LineSheet.h"
#include "Bifold/Views/Sheets/MiddleElidedLabel.h"
#include "Bifold/Views/Sheets/SpotlightOverlay.h"
#include "Bifold/Views/Sheets/TransferProgressSheet.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "Spotlight/Views/SpotlightView.h"
#include "SurfaceTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Kind = PendingFileAction::Kind;
using Operation = ScriptedDiskClient::Operation;
using Phase = TransferProgress::Phase;

// A QLabel left on its default text format guesses whether a string is rich text and would render
// these tags. The tests expect them to appear letter for letter.
const QString markupName = u"<a href=\"https://example.com\">x</a><b>y</b>"_s;
// A file name cannot hold "/": the same markup without it.
const QString markupFileName = u"<a href=\"x\">y<b>z &amp;"_s;

// Builds one snapshot with half of the bytes done: a total of 300 gives 150 completed. The number
// of completed items keeps its default.
TransferProgress progress(Phase phase, const QString &title, std::optional<QString> name,
                          int64_t totalItems, int64_t totalBytes, int64_t fileBytes = 0,
                          int64_t fileSize = 0, std::optional<int64_t> rate = std::nullopt)
{
    TransferProgress result;
    result.phase = phase;
    result.title = title;
    result.currentName = std::move(name);
    result.totalItems = totalItems;
    result.totalBytes = totalBytes;
    result.completedBytes = totalBytes / 2;
    result.currentFileBytes = fileBytes;
    result.currentFileSize = fileSize;
    result.bytesPerSecond = rate;
    return result;
}

// Types text with real key events into the window's focus widget.
void typeInto(QWindow *window, const QString &text)
{
    // Only Latin-1 characters can be typed this way, since toLatin1() turns others into 0. The
    // keys go to whichever widget has focus in the window, so the field must already hold it.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

class SheetTest : public SurfaceTest
{
protected:
    // Returns the texts a user can see, with elided labels giving their full name instead of the
    // shortened one. A label counts as hidden while its sheet is hidden, so call this only on a
    // shown sheet.
    [[nodiscard]] QStringList visibleLabelTexts(const QWidget &sheet) const
    {
        QStringList texts;
        for (const QLabel *label : sheet.findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            const auto *elided = qobject_cast<const MiddleElidedLabel *>(label);
            texts.append(elided ? elided->fullText() : label->text());
        }
        return texts;
    }
};

TEST_F(SheetTest, ProgressRowsFollowTheSnapshot)
{
    struct Case
    {
        const char *name;
        TransferProgress progress;
        QString current;
        bool fileBar;
        int fileValue; // of 1000
        bool busyTotal;
        bool bytes;
        bool rate;
    };
    // The file bar runs to 1000: 50 of 100 bytes gives 500, while 20 of 10, a file that grew
    // during the copy, stops at 1000 instead of 2000. A file of size 0 gets no bar, as there is no
    // ratio to show. Counting keeps the total bar busy although totals are given, so the phase
    // decides that. With no current name the row falls back to the title.
    const Case cases[] = {
        {"counting", progress(Phase::counting, u"Copy"_s, std::nullopt, 3, 300), u"Counting…"_s,
         false, 0, true, true, false},
        {"copying", progress(Phase::copying, u"Copy"_s, u"big.iso"_s, 3, 300, 50, 100, 100),
         u"big.iso"_s, true, 500, false, true, true},
        {"zero-size file", progress(Phase::copying, u"Copy"_s, u"empty"_s, 2, 0, 0, 0), u"empty"_s,
         false, 0, false, false, false},
        {"more bytes than the size", progress(Phase::copying, u"Move"_s, u"grown"_s, 1, 10, 20, 10),
         u"grown"_s, true, 1000, false, true, false},
        {"no name", progress(Phase::copying, u"Copy"_s, std::nullopt, 1, 10), u"Copy"_s, false, 0,
         false, true, false},
    };
    // The sheet is opened before any progress is set, which is the state the empty-rows check
    // below needs.
    m_window->setTransferSheetPresented(true);
    auto *sheet = shown<TransferProgressSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), TransferProgressSheet::sheetWidth);
    EXPECT_EQ(visibleLabelTexts(*sheet), QStringList{}) << "no rows before the first snapshot";
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_window->setTransferProgress(test.progress);
        const auto labels = sheet->findChildren<MiddleElidedLabel *>();
        // One sheet serves all cases, so an update must reuse the rows. A second label here would
        // mean rows are added with each snapshot.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->fullText(), test.current);
        const auto bars = sheet->findChildren<QProgressBar *>();
        ASSERT_EQ(bars.size(), 2);
        // The order of findChildren matters: the bar of the current file comes first, the bar of
        // the whole transfer second.
        EXPECT_EQ(bars[0]->isVisible(), test.fileBar);
        if (test.fileBar)
            EXPECT_EQ(bars[0]->value(), test.fileValue);
        // A QProgressBar whose minimum and maximum are both 0 draws as busy, with no percentage.
        EXPECT_EQ(bars[1]->maximum() == 0, test.busyTotal);
        const QStringList texts = visibleLabelTexts(*sheet);
        EXPECT_TRUE(texts.contains(test.progress.itemLine()));
        // A missing byte line makes the left side false at once. The check therefore fails both
        // when an expected line is not shown and when an unwanted one is.
        EXPECT_EQ(test.progress.byteLine() && texts.contains(*test.progress.byteLine()),
                  test.bytes);
        EXPECT_EQ(test.progress.rateLine() && texts.contains(*test.progress.rateLine()), test.rate);
    }

    m_window->setTransferProgress(progress(Phase::copying, u"Copy"_s, markupName, 1, 0));
    expectPlainLabels(*sheet);
    EXPECT_TRUE(visibleLabelTexts(*sheet).contains(markupName));
}

TEST_F(SheetTest, ProgressSheetCancelsTheTransferAndStaysUntilTheRunEnds)
{
    m_disk.setOtherVolumeSources({fileURL("/home/u/a.txt")});
    // Parks the transfer in its measuring step, so the sheet stays open and the session is alive
    // while the test presses keys.
    m_disk.hold(Operation::measureCopy, true);
    // The result is dropped on purpose: the test follows the run through its session and the
    // sheet's presented state.
    static_cast<void>(
        m_window->performFileAction({Kind::copy, {fileURL("/home/u/a.txt")}, fileURL("/other/")}));
    ASSERT_EQ(m_disk.heldCount(), 1);
    // The sheet is deleted once the run has ended, and the QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<TransferProgressSheet> sheet = shown<TransferProgressSheet>();
    ASSERT_TRUE(sheet);
    const std::shared_ptr<TransferSession> session = m_window->transferSession();
    ASSERT_NE(session, nullptr);

    // Return does not cancel; Escape and a close by the window manager do, and the sheet stays.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(session->isCancelled());
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(session->isCancelled());
    // The sheet belongs to the run, not to the user: a close request only asks for the cancel, and
    // the sheet goes away when the run has wound up.
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());

    m_disk.release(0);
    QSignalSpy presented(m_window.get(), &VarnelViewModel::isTransferSheetPresentedChanged);
    // The state is tested before each wait, so a run that ended during release() is not missed. A
    // wait that times out fails the test instead of looping on.
    while (m_window->isTransferSheetPresented())
        ASSERT_TRUE(presented.wait());
    deleteClosed();
    EXPECT_TRUE(sheet.isNull());
    // The cancel came during measuring, so the run must end without starting to copy.
    EXPECT_TRUE(m_disk.calls(Operation::copy).isEmpty());
}

TEST_F(SheetTest, CancelWithoutASessionDoesNothing)
{
    // Set by hand with no transfer started, so there is no session for the button to cancel.
    m_window->setTransferSheetPresented(true);
    auto *sheet = shown<TransferProgressSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton *>()->click();
    EXPECT_TRUE(m_window->isTransferSheetPresented());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SheetTest, MaskSheetEditsTheDraftAndConfirmsOnReturn)
{
    m_window->unselectMaskKeyPressed();
    auto *sheet = shown<LineSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 320);
    EXPECT_TRUE(visibleLabelTexts(*sheet).contains(u"Unselect"_s));
    EXPECT_EQ(sheet->confirmButton()->text(), u"Unselect"_s);
    EXPECT_EQ(sheet->field()->placeholderText(), u"Pattern"_s);
    EXPECT_EQ(sheet->field()->text(), u"*"_s);
    EXPECT_EQ(sheet->focusWidget(), sheet->field());

    // The draft starts as "*". Selecting it makes the typed text replace it, else the pattern
    // would not be "*.txt" alone.
    sheet->field()->selectAll();
    typeInto(sheet->windowHandle(), u"*.txt"_s);
    EXPECT_EQ(m_window->maskDraft(), u"*.txt"_s);
    // The other direction: a change in the model reaches the open field.
    m_window->setMaskDraft(u"b*"_s);
    EXPECT_EQ(sheet->field()->text(), u"b*"_s);

    // In a Qt dialog Return can act both through the field's returnPressed and through the default
    // button. Confirming on both would apply the mask twice, so exactly one signal is expected.
    QSignalSpy patterns(m_window.get(), &VarnelViewModel::maskPatternChanged);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(patterns.size(), 1) << "one confirmation";
    EXPECT_EQ(m_window->maskPattern(), u"b*"_s);
    EXPECT_FALSE(m_window->maskMode());
    deleteClosed();
    EXPECT_EQ(shown<LineSheet>(), nullptr);
}

// Opens each of three sheets and ends it in four ways, twelve runs in all. However it ends, the
// model's item must be empty, the widget deleted and the mask draft untouched.
TEST_F(SheetTest, SheetsClearTheirItemWhenDismissedAndCloseQuietlyWhenCleared)
{
    struct Case
    {
        const char *name;
        std::function<void(VarnelViewModel &)> open;
        std::function<bool(const VarnelViewModel &)> isOpen;
        std::function<void(VarnelViewModel &)> clear;
    };
    const Case cases[] = {
        {"mask", [](VarnelViewModel &m) { m.selectMaskKeyPressed(); },
         [](const VarnelViewModel &m) { return m.maskMode().has_value(); },
         [](VarnelViewModel &m) { m.setMaskMode(std::nullopt); }},
        {"name", [](VarnelViewModel &m) { m.newFolderKeyPressed(); },
         [](const VarnelViewModel &m) { return m.namePrompt().has_value(); },
         [](VarnelViewModel &m) { m.setNamePrompt(std::nullopt); }},
        {"viewer",
         [](VarnelViewModel &m) { m.setFileViewer(FileViewer{fileURL("/nowhere/a.txt")}); },
         [](const VarnelViewModel &m) { return m.fileViewer().has_value(); },
         [](VarnelViewModel &m) { m.setFileViewer(std::nullopt); }},
    };
    enum class Way { escape, close, cancelButton, model };
    for (const Case &test : cases) {
        for (const Way way : {Way::escape, Way::close, Way::cancelButton, Way::model}) {
            SCOPED_TRACE(std::string(test.name) + " " + std::to_string(static_cast<int>(way)));
            test.open(*m_window);
            // Set after opening, because opening the mask sheet fills in a draft of its own.
            m_window->setMaskDraft(u"draft"_s);
            ASSERT_TRUE(test.isOpen(*m_window));
            // Asks for the common base class, so one loop can handle the line sheets and the file
            // viewer.
            QPointer<QDialog> sheet = shown<QDialog>();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            switch (way) {
            case Way::escape:
                QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
                break;
            case Way::close:
                sheet->close();
                break;
            case Way::cancelButton:
                for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
                    // The label depends on the sheet. If no button matches, nothing is clicked and
                    // the isOpen check below fails.
                    if (button->text() == u"Cancel" || button->text() == u"Close")
                        button->click();
                }
                break;
            case Way::model:
                // Here the model is cleared first and the sheet has to follow, the reverse of the
                // other three ways.
                test.clear(*m_window);
                break;
            }
            EXPECT_FALSE(test.isOpen(*m_window));
            deleteClosed();
            EXPECT_TRUE(sheet.isNull());
            EXPECT_EQ(m_window->maskDraft(), u"draft"_s) << "a dismissal keeps the drafts";
        }
    }
}

TEST_F(SheetTest, NameSheetTextsAndWidthsFollowThePrompt)
{
    struct Case
    {
        const char *name;
        NamePrompt prompt;
        QString title;
        QString placeholder;
        QString confirm;
        int width;
    };
    // The number of files chooses the wording of a move: two give "the selected items", one gives
    // "this file". Both moves use the wider 440 sheet, the other prompts 320.
    const Case cases[] = {
        {"rename", NamePrompt::rename(fileURL("/home/u/a.txt")), u"Rename"_s, u"Name"_s,
         u"Rename"_s, 320},
        {"move two",
         NamePrompt::moveSelectedToNewFolder(fileURL("/home/u/"),
                                             {fileURL("/home/u/a.txt"), fileURL("/home/u/b.txt")}),
         u"Name the folder the selected items will move into"_s, u"New Folder Name"_s, u"Move"_s,
         440},
        {"move one",
         NamePrompt::moveSelectedToNewFolder(fileURL("/home/u/"), {fileURL("/home/u/a.txt")}),
         u"Name the folder this file will move into"_s, u"New Folder Name"_s, u"Move"_s, 440},
        {"new folder", NamePrompt::newFolder(), u"New Folder"_s, u"Name"_s, u"Create"_s, 320},
        {"new file", NamePrompt::newFile(), u"New File"_s, u"Name"_s, u"Create"_s, 320},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_window->setNamePrompt(test.prompt);
        auto *sheet = shown<LineSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->width(), test.width);
        // findChild returns the first label it meets, so the title has to come before other labels
        // in the sheet.
        const auto *title = sheet->findChild<QLabel *>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), test.title);
        EXPECT_TRUE(title->wordWrap());
        EXPECT_LE(title->width(), test.width) << "the long title wraps in the sheet";
        EXPECT_EQ(sheet->field()->placeholderText(), test.placeholder);
        EXPECT_EQ(sheet->confirmButton()->text(), test.confirm);
        // Ends this case's sheet, so that shown() finds the next prompt's sheet and not an old
        // one.
        m_window->setNamePrompt(std::nullopt);
        deleteClosed();
    }
}

TEST_F(SheetTest, ReturnInTheNameSheetConfirmsOnce)
{
    // "new" is in the scripted listing from the start, ready for a reload that follows the
    // creation.
    m_disk.setListing(folder("/home/u/"), snapshot(entries({"a.txt", "b.txt", "sub/", "new"})));
    m_window->newFolderKeyPressed();
    auto *sheet = shown<LineSheet>();
    ASSERT_NE(sheet, nullptr);
    typeInto(sheet->windowHandle(), u"new"_s);
    EXPECT_EQ(m_window->nameDraft(), u"new"_s);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
    QSignalSpy prompt(m_window.get(), &VarnelViewModel::namePromptChanged);
    // The prompt stays until the creation has finished, so its end is awaited. It may already be
    // gone here, hence the check before the wait.
    while (m_window->namePrompt())
        ASSERT_TRUE(prompt.wait());
    EXPECT_EQ(m_disk.calls(Operation::createDirectory).size(), 1);
    deleteClosed();
    EXPECT_EQ(shown<LineSheet>(), nullptr);
}

TEST_F(SheetTest, RenameFieldIsHandedToTheStemSelection)
{
    // Starts over with a bare host, so that the binding made below, with this test's own callback,
    // is the one that opens the sheet.
    m_host.reset();
    m_host = std::make_unique<QWidget>();
    QStringList prepared;
    bindNameSheet(*m_window, m_host.get(), [&](QLineEdit &field, const QString &name) {
        prepared.append(name);
        field.setSelection(0, 3);
    });
    m_host->show();
    m_window->renameCommandChosen(fileURL("/home/u/archive.tar.gz"));
    auto *sheet = shown<LineSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(prepared, QStringList{u"archive.tar.gz"_s});
    EXPECT_EQ(sheet->field()->text(), u"archive.tar.gz"_s);
    m_window->setNamePrompt(std::nullopt);
    deleteClosed();
    // A new file uses the same kind of sheet but has no existing name to select in, so the
    // callback must not run again.
    m_window->newFileKeyPressed();
    EXPECT_EQ(prepared.size(), 1) << "only the rename field";
}

TEST_F(SheetTest, RenameSelectsTheNameBeforeItsExtension)
{
    // The window's own set-up, not a test's.
    m_host.reset();
    m_host = std::make_unique<QWidget>();
    new WindowSurfaces(*m_window, m_host.get(), {});
    m_host->show();
    m_window->renameCommandChosen(fileURL("/home/u/archive.tar.gz"));
    auto *sheet = shown<LineSheet>();
    ASSERT_NE(sheet, nullptr);
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // Focus arrives with activation and can alter a field's selection. Reading it only after the
    // queued events have run checks what the user ends up with.
    QCoreApplication::processEvents();
    // Only the last extension is left out: "archive.tar.gz" selects "archive.tar", not "archive".
    EXPECT_EQ(sheet->field()->selectedText(), u"archive.tar"_s);
}

TEST_F(SheetTest, FileViewerShowsTheNameAndTheQuickViewer)
{
    m_window->setFileViewer(FileViewer{fileURL("/nowhere/").appending(markupFileName)});
    auto *sheet = shown<FileViewerSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->width(), FileViewerSheet::minimumWidth);
    EXPECT_GE(sheet->height(), FileViewerSheet::minimumHeight);
    ASSERT_NE(sheet->host(), nullptr);
    EXPECT_EQ(sheet->host()->url(), m_window->fileViewer()->url);
    const auto *name = sheet->findChild<MiddleElidedLabel *>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fullText(), markupFileName);
    EXPECT_EQ(name->text(), markupFileName) << "fits whole";
    expectPlainLabels(*sheet);

    // A long name is shortened in the middle and does not widen the sheet.
    m_window->setFileViewer(
        FileViewer{fileURL("/nowhere/").appending(QString(600, u'n') + u".txt"_s)});
    // Fetched anew, since the change of file may have replaced the sheet and the old pointer could
    // be stale.
    sheet = shown<FileViewerSheet>();
    ASSERT_NE(sheet, nullptr);
    // 600 letters are far wider than the sheet, so an exact minimum width proves that the name
    // does not stretch the layout.
    EXPECT_EQ(sheet->width(), FileViewerSheet::minimumWidth);
    name = sheet->findChild<MiddleElidedLabel *>();
    // Shortening in the middle keeps the end, so the extension stays readable.
    EXPECT_TRUE(name->text().endsWith(u".txt"));
    EXPECT_TRUE(name->text().contains(u'…'));
}

TEST_F(SheetTest, LauncherOverlayCoversTheWindowAndClosesOnAClickBesideIt)
{
    m_window->spotlightKeyPressed();
    ASSERT_TRUE(m_window->isSpotlightPresented());
    QPointer<SpotlightOverlay> overlay = m_host->findChild<SpotlightOverlay *>();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), m_host->rect());
    EXPECT_EQ(overlay->launcher()->y(), SpotlightOverlay::topPadding);
    m_host->resize(1200, 800);
    // The overlay must follow the host's size. If it did not, a strip of the window would stay
    // uncovered and clicks there would not close the launcher.
    EXPECT_EQ(overlay->geometry(), m_host->rect());
    EXPECT_EQ(overlay->launcher()->geometry().center().x(), m_host->rect().center().x());

    // A click on the launcher stays there.
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {},
                      overlay->launcher()->geometry().center());
    EXPECT_TRUE(m_window->isSpotlightPresented());
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {},
                      QPoint(10, m_host->height() - 10));
    EXPECT_FALSE(m_window->isSpotlightPresented());
    deleteClosed();
    EXPECT_TRUE(overlay.isNull());

    // Escape in the launcher dismisses it too.
    m_window->spotlightKeyPressed();
    // The first overlay is already deleted, so the one found here belongs to the second opening.
    overlay = m_host->findChild<SpotlightOverlay *>();
    ASSERT_TRUE(overlay);
    QTest::keyClick(m_host->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isSpotlightPresented());
}

} // namespace
} // namespace Bifold::Testing
