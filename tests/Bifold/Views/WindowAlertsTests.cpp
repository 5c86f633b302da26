/*
 * Checks the window's message boxes: the confirmation of a file action, the replace question, the
 * failure report and the offer of full disk access. A test sets a record on the window model or
 * starts a run, finds the box that appears, and answers it by key, button or close. It then checks
 * that the record is gone and what reached the scripted disk or the recorded URLs. Boxes are
 * deleted later than they are closed, so deleteClosed() comes before a check that none is left.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Transfer/TransferSession.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "SurfaceTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Kind = PendingFileAction::Kind;
using Operation = ScriptedDiskClient::Operation;

// Button texts are compared in sorted order, as their place in a box depends on the platform. The
// tables can therefore list the confirming button first and the rejecting one last.
QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// A name that would turn into a link and bold text if a label took it for rich text.
const QString markupName = u"<a href=\"https://example.com\">x</a><b>y</b>"_s;

class AlertTest : public SurfaceTest
{
protected:
    // Trash has no destination, so it stays empty there; other kinds go to "/other/". The names
    // become files below "/home/u/", the paths for which the tests set failures.
    static PendingFileAction action(Kind kind, std::initializer_list<const char *> names)
    {
        PendingFileAction result{
            kind, {}, kind == Kind::trash ? std::nullopt : std::optional(fileURL("/other/"))};
        for (const char *name : names)
            result.sources.append(fileURL("/home/u/").appending(QString::fromUtf8(name)));
        return result;
    }

    void waitUntilIdle()
    {
        // Returns at once if nothing runs. Otherwise each change signal leads to a new look at the
        // flag, and a wait that times out fails the test instead of hanging it.
        QSignalSpy busy(m_window.get(), &VarnelViewModel::isPerformingFileActionChanged);
        while (m_window->isPerformingFileAction())
            ASSERT_TRUE(busy.wait());
    }

    // Runs the action and returns the replace question it stops at.
    QMessageBox *replaceQuestionOf(const PendingFileAction &run)
    {
        // The task is not awaited: it stops at the question, which the caller has yet to answer,
        // so waiting for its end here would block for good.
        static_cast<void>(m_window->performFileAction(run));
        QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
        // The prompt is looked at before waiting, because the run may have raised it before the
        // spy existed. On a timeout the result is nullptr, which callers have to check.
        while (!m_window->replaceExistingPrompt()) {
            if (!prompts.wait())
                return nullptr;
        }
        return shown<QMessageBox>();
    }
};

TEST_F(AlertTest, ConfirmationNamesTheActionAndItsKeysConfirmOrCancel)
{
    struct Case
    {
        const char *name;
        Kind kind;
        std::initializer_list<const char *> sources;
        QString title;
        QStringList buttons;
        Qt::Key key;
        Operation operation;
        // The expected number of disk calls, one per source after a confirmation: the move of
        // three files gives 3, and Escape gives 0.
        qsizetype runs;
    };
    const Case cases[] = {
        {"copy of one, Return",
         Kind::copy,
         {"a.txt"},
         u"Copy"_s,
         {u"Copy"_s, u"Cancel"_s},
         Qt::Key_Return,
         Operation::copy,
         1},
        {"move of three, Return",
         Kind::move,
         {"a.txt", "b.txt", "sub"},
         u"Move"_s,
         {u"Move"_s, u"Cancel"_s},
         Qt::Key_Return,
         Operation::move,
         3},
        {"trash of one, Return",
         Kind::trash,
         {"a.txt"},
         u"Delete"_s,
         {u"Move to Trash"_s, u"Cancel"_s},
         Qt::Key_Return,
         Operation::trash,
         1},
        {"copy of one, Escape",
         Kind::copy,
         {"a.txt"},
         u"Copy"_s,
         {u"Copy"_s, u"Cancel"_s},
         Qt::Key_Escape,
         Operation::copy,
         0},
        {"trash of one, Escape",
         Kind::trash,
         {"a.txt"},
         u"Delete"_s,
         {u"Move to Trash"_s, u"Cancel"_s},
         Qt::Key_Escape,
         Operation::trash,
         0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh window and a disk without recorded calls. The order keeps the
        // pairs balanced: this TearDown ends the SetUp made by the test framework, whose own
        // TearDown ends the last SetUp here.
        TearDown();
        SetUp();
        const PendingFileAction pending = action(test.kind, test.sources);
        m_window->setPendingFileAction(pending);
        auto *box = shown<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), test.title);
        EXPECT_EQ(box->windowTitle(), test.title);
        EXPECT_EQ(box->informativeText(), pending.message());
        // A short message with its path stays on one line.
        if (test.sources.size() == 1) {
            // The label needs the same height at its real width as at 10,000 pixels, which holds
            // only if the text does not wrap.
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (label->text() == pending.message())
                    EXPECT_EQ(label->heightForWidth(label->width()), label->heightForWidth(10'000));
            }
        }
        EXPECT_EQ(buttonTexts(*box), sorted(test.buttons));
        // Moving to the trash is marked as destructive, so its button has another role than the
        // confirming button of a copy or move.
        const QMessageBox::ButtonRole confirmRole =
            test.kind == Kind::trash ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole;
        EXPECT_EQ(box->buttonRole(button(*box, test.buttons[0])), confirmRole);
        EXPECT_EQ(box->buttonRole(button(*box, u"Cancel"_s)), QMessageBox::RejectRole);

        QTest::keyClick(box->windowHandle(), test.key);
        // The record is cleared while the key is handled, before the disk work has finished; the
        // calls are counted after the window is idle.
        EXPECT_FALSE(m_window->pendingFileAction());
        waitUntilIdle();
        EXPECT_EQ(m_disk.calls(test.operation).size(), test.runs);
        deleteClosed();
        EXPECT_EQ(shown<QMessageBox>(), nullptr);
    }
}

TEST_F(AlertTest, ConfirmationWhileAnActionRunsOnlyCloses)
{
    // Sets the busy flag by hand with no run behind it, so a copy recorded below could come only
    // from the confirmation.
    m_window->setPerformingFileAction(true);
    m_window->setPendingFileAction(action(Kind::copy, {"a.txt"}));
    auto *box = shown<QMessageBox>();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(m_window->pendingFileAction());
    // Gives a wrongly started copy a turn of the event loop in which to reach the disk.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_disk.calls(Operation::copy).isEmpty());
}

TEST_F(AlertTest, ClearedOrReplacedRecordClosesTheAlertWithoutAnAnswer)
{
    m_window->setPendingFileAction(action(Kind::copy, {"a.txt"}));
    // A QPointer becomes null when the box is deleted, which tells a new box from an old one that
    // merely changed its text.
    QPointer<QMessageBox> first = shown<QMessageBox>();
    ASSERT_TRUE(first);
    m_window->setPendingFileAction(action(Kind::move, {"b.txt"}));
    deleteClosed();
    EXPECT_TRUE(first.isNull()) << "another action reopens the alert";
    auto *second = shown<QMessageBox>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), u"Move"_s);

    m_window->setPendingFileAction(std::nullopt);
    deleteClosed();
    EXPECT_EQ(shown<QMessageBox>(), nullptr);
    // Neither action may have run: closing a box because its record changed must not count as a
    // confirmation.
    EXPECT_TRUE(m_disk.calls(Operation::move).isEmpty());
    EXPECT_TRUE(m_disk.calls(Operation::copy).isEmpty());

    // A failure cleared by the model is not answered either: a new one shows.
    m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"one"_s});
    // Both failures have the same title, so the second message has to be enough to bring up a new
    // box.
    m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, u"two"_s});
    deleteClosed();
    ASSERT_NE(shown<QMessageBox>(), nullptr);
    EXPECT_EQ(shown<QMessageBox>()->informativeText(), u"two"_s);
}

TEST_F(AlertTest, ReplaceQuestionOffersWhatTheRunAllowsAndAnswersIt)
{
    struct Case
    {
        const char *name;
        std::initializer_list<const char *> sources;
        QStringList buttons;
        // How the question is left: a key, or a close by the window manager.
        std::optional<Qt::Key> key;
        // The number of copies repeated with replacement: 1 after Return, 0 for the ways of
        // leaving the question without consent.
        qsizetype replaced;
    };
    const Case cases[] = {
        {"one source, Return", {"a.txt"}, {u"Replace"_s, u"Stop"_s}, Qt::Key_Return, 1},
        {"one source, Escape", {"a.txt"}, {u"Replace"_s, u"Stop"_s}, Qt::Key_Escape, 0},
        {"two sources, Escape",
         {"a.txt", "b.txt"},
         {u"Replace"_s, u"Replace All"_s, u"Cancel"_s},
         Qt::Key_Escape,
         0},
        {"two sources, closed",
         {"a.txt", "b.txt"},
         {u"Replace"_s, u"Replace All"_s, u"Cancel"_s},
         std::nullopt,
         0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        // Replaces the pause with one that ends at once, so the run does not spend real time on
        // it.
        m_window->setReplacePause([](std::chrono::milliseconds,
                                     std::stop_token) -> QCoro::Task<bool> { co_return true; });
        // Only a.txt meets a conflict. A copy of b.txt would succeed, so it would show up in the
        // call count if the run went on.
        m_disk.setFailure(Operation::copy, fileURL("/home/u/a.txt"),
                          std::make_exception_ptr(ItemConflict(u"a.txt"_s)));
        QMessageBox *box = replaceQuestionOf(action(Kind::copy, test.sources));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), u"\"a.txt\" already exists"_s);
        EXPECT_EQ(box->informativeText(), m_window->replaceExistingPrompt()->message());
        EXPECT_EQ(buttonTexts(*box), sorted(test.buttons));
        // The last text in the table is the rejecting button: Stop for one source, Cancel for two.
        EXPECT_EQ(box->buttonRole(button(*box, test.buttons.last())), QMessageBox::RejectRole);
        if (test.key)
            QTest::keyClick(box->windowHandle(), *test.key);
        else
            box->close();
        EXPECT_FALSE(m_window->replaceExistingPrompt());
        waitUntilIdle();
        EXPECT_EQ(m_disk.calls(Operation::copyReplacing).size(), test.replaced);
        // Cancel and Stop end the walk: b.txt is not tried after a.txt.
        EXPECT_EQ(m_disk.calls(Operation::copy).size(), 1);
    }
}

TEST_F(AlertTest, ReplaceAllAnswersForTheRestOfTheRun)
{
    m_window->setReplacePause(
        [](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<bool> { co_return true; });
    // Both files meet a conflict, yet the test answers one box. A second question would keep the
    // run busy until waitUntilIdle() times out.
    for (const char *name : {"/home/u/a.txt", "/home/u/b.txt"})
        m_disk.setFailure(Operation::copy, fileURL(name),
                          std::make_exception_ptr(ItemConflict(u"x"_s)));
    QMessageBox *box = replaceQuestionOf(action(Kind::copy, {"a.txt", "b.txt"}));
    ASSERT_NE(box, nullptr);
    button(*box, u"Replace All"_s)->click();
    waitUntilIdle();
    EXPECT_EQ(m_disk.calls(Operation::copyReplacing).size(), 2);
}

TEST_F(AlertTest, ReplaceQuestionComesOverTheProgressSheet)
{
    m_window->setReplacePause(
        [](std::chrono::milliseconds, std::stop_token) -> QCoro::Task<bool> { co_return true; });
    // A source on another volume makes the run present the progress sheet, which the question then
    // has to cover.
    m_disk.setOtherVolumeSources({fileURL("/home/u/a.txt")});
    m_disk.setFailure(Operation::copy, fileURL("/home/u/a.txt"),
                      std::make_exception_ptr(ItemConflict(u"a.txt"_s)));
    static_cast<void>(m_window->performFileAction(action(Kind::copy, {"a.txt"})));
    QSignalSpy prompts(m_window.get(), &VarnelViewModel::replaceExistingPromptChanged);
    while (!m_window->replaceExistingPrompt())
        ASSERT_TRUE(prompts.wait());
    QDialog *sheet = m_surfaces->transferSheet()->dialog();
    ASSERT_NE(sheet, nullptr);
    // The box is looked for below the sheet and not below the window: as a child of the sheet it
    // appears above it and can be answered.
    auto *box = sheet->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    waitUntilIdle();
    // Escape ends the run, and the sheet has to go with it.
    EXPECT_FALSE(m_window->isTransferSheetPresented());
    deleteClosed();
    EXPECT_EQ(m_surfaces->transferSheet()->dialog(), nullptr);
}

TEST_F(AlertTest, FailureShowsNamesLiterallyAndOkClearsIt)
{
    // OK is the single button, so Return and Escape both have to press it. The box is deleted
    // before the second round, which then finds its own.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        const QString message = u"The item "_s + markupName + u" could not be copied."_s;
        m_window->setFileActionFailure(FileActionFailure{u"Copy failed"_s, message});
        auto *box = shown<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), u"Copy failed"_s);
        EXPECT_EQ(box->informativeText(), message);
        EXPECT_EQ(buttonTexts(*box), QStringList{u"OK"_s});
        expectPlainLabels(*box);
        QTest::keyClick(box->windowHandle(), key);
        EXPECT_FALSE(m_window->fileActionFailure());
        deleteClosed();
    }
}

TEST_F(AlertTest, MarkupInAReplaceTitleIsShownAsTyped)
{
    // The prompt is set directly, without a run, because only the display of the name matters.
    m_window->setReplaceExistingPrompt(ReplaceExistingPrompt{markupName, false, {}});
    auto *box = shown<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u'"' + markupName + u"\" already exists"_s);
    expectPlainLabels(*box);
}

TEST_F(AlertTest, FullDiskAccessOfferIsRememberedEitherWay)
{
    struct Case
    {
        const char *name;
        const char *button; // nullptr: Escape
        // Whether the settings page is opened; the answer is remembered in all three cases.
        bool opens;
    };
    const Case cases[] = {
        {"Open System Settings", "Open System Settings", true},
        {"Not Now", "Not Now", false},
        {"Escape", nullptr, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        m_window->setFullDiskAccessOfferPresented(true);
        auto *box = shown<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), u"Full Disk Access"_s);
        EXPECT_TRUE(box->informativeText().startsWith(u"Turn on Full Disk Access for Bifold"));
        EXPECT_EQ(buttonTexts(*box), (QStringList{u"Not Now"_s, u"Open System Settings"_s}));
        if (test.button)
            button(*box, QString::fromUtf8(test.button))->click();
        else
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(m_window->isFullDiskAccessOfferPresented());
        // The optional tells a stored true from a key that was never written, so declining and
        // Escape have to store the answer as well.
        EXPECT_EQ(m_dependencies->userDefaults.boolForKey(
                      QString::fromLatin1(VarnelViewModel::fullDiskAccessOfferKey)),
                  std::optional(true));
        // The number of URLs is checked before the first one is read, and declining has to open
        // none.
        EXPECT_EQ(m_openedURLs.size(), test.opens ? 1 : 0);
        if (test.opens)
            EXPECT_EQ(m_openedURLs.first().toString(),
                      QString::fromLatin1(fullDiskAccessSettingsURL));
    }
}

} // namespace
} // namespace Bifold::Testing
