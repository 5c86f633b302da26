/*
 * Follows a file through the window model's viewer and editor: opening, refusing, typing, saving
 * and closing. The fixture scripts the text of two files and records the status messages, and most
 * tests open the editor the way a user does, by cursor and Edit command. Reads and writes can be
 * held in the disk client to inspect the window halfway; the test then releases or fails the call
 * by its index and awaits the task. One test uses the live reader on temporary files instead, to
 * check the size and content limits.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "TestSupport/TestTree.h"
#include "WindowTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Operation = ScriptedDiskClient::Operation;

// Adds file texts and a status log to the window fixture. The log is tied to the window made in
// SetUp, so a test that builds its own window records nothing from it.
class HostingTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // Has to come first, since the lines below use the window and the disk client that the
        // base fixture prepares.
        WindowTest::SetUp();
        m_disk.setFileText(fileURL("/home/u/a.txt"), {u"alpha"_s, false});
        m_disk.setFileText(fileURL("/home/u/b.txt"), {u"beta"_s, false});
        // The window is both sender and context, so the connection ends with it and the lambda
        // does not run for a destroyed window. A cleared status is logged as "-", which makes the
        // end of an operation visible in the list.
        QObject::connect(
            m_window.get(), &VarnelViewModel::fileActionStatusChanged, m_window.get(),
            [this] { m_statuses.append(m_window->fileActionStatus().value_or(u"-"_s)); });
    }

    // Opens the file under the left cursor in the editor.
    std::shared_ptr<FileTextViewModel> openEditor(const char *name)
    {
        m_window->left().setCursorID(QString::fromUtf8(name));
        await(m_window->editButtonTapped());
        // ASSERT_NE cannot be used in a function that returns a value, so a failed opening is
        // reported here and the caller still receives a null pointer.
        EXPECT_NE(m_window->fileText(), nullptr);
        return m_window->fileText();
    }

    // Status changes in the order they were signalled. Opening a file adds entries too, so a test
    // clears the list before the step it measures.
    QStringList m_statuses;
};

TEST_F(HostingTest, ViewAndEditDoNothingOnAFolderOrTheParentRowOrWhileBusy)
{
    struct Case
    {
        const char *name;
        const char *cursor;
        bool busy;
    };
    const Case cases[] = {{"a folder", "sub", false},
                          {"the parent row", "..", false},
                          {"busy with another operation", "a.txt", true}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_window->left().setCursorID(QString::fromUtf8(test.cursor));
        m_window->setPerformingFileAction(test.busy);
        m_window->viewButtonTapped();
        await(m_window->editButtonTapped());
        EXPECT_EQ(m_window->fileViewer(), std::nullopt);
        EXPECT_EQ(m_window->fileText(), nullptr);
        // The calls add up over the rows, which share one window, so a read started by one row
        // would fail the later ones as well.
        EXPECT_TRUE(m_disk.calls(Operation::readText).isEmpty());
        // Without this the busy flag of the last row would also block the viewer in the check
        // after the loop.
        m_window->setPerformingFileAction(false);
    }

    // The counterpart to the refusals: on a plain file with nothing running, the same command does
    // open the viewer.
    m_window->left().setCursorID(u"b.txt"_s);
    m_window->viewButtonTapped();
    EXPECT_EQ(m_window->fileViewer(), FileViewer{fileURL("/home/u/b.txt")});
}

TEST_F(HostingTest, EditReadsWhileBusyThenOpensAnEditableModel)
{
    m_disk.hold(Operation::readText, true);
    m_window->left().setCursorID(u"b.txt"_s);
    QCoro::Task<> opening = m_window->editButtonTapped();
    ASSERT_EQ(m_disk.heldCount(), 1);
    EXPECT_EQ(m_disk.heldCall(0).source, fileURL("/home/u/b.txt"));
    // Opening marks the window as busy for the whole read, unlike saving, which shows only a
    // status.
    EXPECT_TRUE(m_window->isPerformingFileAction());
    EXPECT_EQ(m_window->fileActionStatus(), u"Opening…"_s);

    m_disk.release(0);
    await(std::move(opening));
    const auto editor = m_window->fileText();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->url(), fileURL("/home/u/b.txt"));
    EXPECT_EQ(editor->name(), u"b.txt"_s);
    EXPECT_EQ(editor->text(), u"beta"_s);
    // Equal text and saved text mean that the editor starts without unsaved edits and can close
    // without a question.
    EXPECT_EQ(editor->savedText(), u"beta"_s);
    EXPECT_TRUE(editor->isEditable());
    EXPECT_FALSE(editor->isTruncated());
    EXPECT_FALSE(m_window->isPerformingFileAction());
    EXPECT_EQ(m_window->fileActionStatus(), std::nullopt);
    // The cursor is still on a file that could be viewed, so it is the open editor that rules out
    // the viewer.
    EXPECT_FALSE(m_window->canView());
}

TEST_F(HostingTest, StoppedOrCancelledReadOpensAndShowsNothing)
{
    // The hold stays on for all three reads of this test. Each one is ended before the next
    // begins, which is why index 0 fits every time.
    m_disk.hold(Operation::readText, true);
    std::stop_source stop;
    QCoro::Task<> stopped = m_window->editButtonTapped(stop.get_token());
    stop.request_stop();
    // The stop has to travel from the token given to the command down to the token the disk client
    // received.
    EXPECT_TRUE(m_disk.heldStopToken(0).stop_requested());
    // The read itself ends normally, and its text must still be dropped because the stop was
    // requested before.
    m_disk.release(0);
    await(std::move(stopped));

    QCoro::Task<> cancelled = m_window->editButtonTapped();
    // Here the reader reports the cancellation itself, without a stop from the caller. It must end
    // quietly and not turn into an "Edit failed" alert.
    m_disk.fail(0, std::make_exception_ptr(OperationCancelled()));
    await(std::move(cancelled));

    EXPECT_EQ(m_window->fileText(), nullptr);
    EXPECT_EQ(m_window->fileActionFailure(), std::nullopt);
    EXPECT_FALSE(m_window->isPerformingFileAction());
    EXPECT_EQ(m_window->fileActionStatus(), std::nullopt);

    // The window closing while the file is read stops the read; its end touches nothing.
    QCoro::Task<> orphaned = m_window->editButtonTapped();
    // The window goes before the read is released, so the coroutine resumes without its window.
    // Nothing after this line may use m_window.
    m_window.reset();
    EXPECT_TRUE(m_disk.heldStopToken(0).stop_requested());
    m_disk.release(0);
    await(std::move(orphaned));
}

// The limits of the editor, read from real files.
TEST_F(HostingTest, EditRefusesLargeAndBinaryFilesWithTheReadersMessage)
{
    TestTree tree;
    // The limit is inclusive: 1024 × 1024 = 1,048,576 bytes still open, while the next file has
    // one byte more and is refused.
    tree.write("limit.txt", QByteArray(1'048'576, 'a'));
    tree.write("over.txt", QByteArray(1'048'577, 'a'));
    // The explicit length keeps the null byte and what follows it; without it the array would end
    // after the "a".
    tree.write("zero.bin", QByteArray("a\0b", 3));
    // Only reading goes to the real files. The folder listing stays scripted, so the three names
    // are set by hand below and must match the files written above.
    m_dependencies->diskClient.readText = DiskClient::live().readText;
    const PanelLocation location = PanelLocation::directory(tree.url());
    m_disk.setListing(location, snapshot(entries({"limit.txt", "over.txt", "zero.bin"})));
    m_window = std::make_unique<VarnelViewModel>();
    await(m_window->left().reload(Anchor::top(), location));

    struct Case
    {
        const char *file;
        std::optional<FileActionFailure> failure;
    };
    // The file that opens comes last because its editor stays open: the refused rows expect no
    // editor, and the line after the loop reads the text of this one.
    const Case cases[] = {
        {"over.txt", FileActionFailure{u"Edit failed"_s, u"This file is too large to edit."_s}},
        {"zero.bin", FileActionFailure{u"Edit failed"_s, u"This file is not text."_s}},
        {"limit.txt", std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        // Clears the alert of the row before, so that an expected absence of failure is not
        // spoiled by an old message.
        m_window->setFileActionFailure(std::nullopt);
        m_window->left().setCursorID(QString::fromUtf8(test.file));
        await(m_window->editButtonTapped());
        EXPECT_EQ(m_window->fileActionFailure(), test.failure);
        // An editor must exist exactly when no failure is expected. For over.txt the failure is
        // set, so both sides are false; for limit.txt both are true.
        EXPECT_EQ(m_window->fileText() != nullptr, !test.failure);
        EXPECT_FALSE(m_window->isPerformingFileAction());
        EXPECT_EQ(m_window->fileActionStatus(), std::nullopt);
    }
    // Each "a" is one byte in the file and one unit in the string, so equal numbers show that
    // nothing was cut off.
    EXPECT_EQ(m_window->fileText()->text().size(), 1'048'576);
}

TEST_F(HostingTest, CloseAsksOnlyWithUnsavedEditsAndCancelKeepsThem)
{
    openEditor("a.txt");
    m_window->fileCloseButtonTapped();
    EXPECT_EQ(m_window->fileText(), nullptr);

    const auto editor = openEditor("a.txt");
    editor->setText(u"alpha!"_s);
    m_window->fileCloseButtonTapped();
    // The same object has to stay, since a replaced model would lose the typed text even if the
    // file name matched.
    EXPECT_EQ(m_window->fileText(), editor);
    EXPECT_TRUE(editor->isClosePromptPresented());

    m_window->cancelDiscardFileButtonTapped();
    EXPECT_FALSE(editor->isClosePromptPresented());
    EXPECT_EQ(m_window->fileText(), editor);
    EXPECT_EQ(editor->text(), u"alpha!"_s);

    m_window->fileCloseButtonTapped();
    m_window->discardFileButtonTapped();
    EXPECT_EQ(m_window->fileText(), nullptr);
    // Discarding must leave the disk alone, and this covers the whole test, including the earlier
    // close without edits.
    EXPECT_TRUE(m_disk.calls(Operation::writeText).isEmpty());
}

TEST_F(HostingTest, UnchangedSaveWritesAndReloadsNothing)
{
    openEditor("a.txt");
    const qsizetype loads = loadCount();
    // Drops the entries left by opening the file, so the list below holds only those of the save.
    m_statuses.clear();
    await(m_window->fileSaveButtonTapped());
    EXPECT_TRUE(m_disk.calls(Operation::writeText).isEmpty());
    EXPECT_EQ(loadCount(), loads);
    // The status appears and clears even though there is nothing to write.
    EXPECT_EQ(m_statuses, (QStringList{u"Saving…"_s, u"-"_s}));
}

TEST_F(HostingTest, TypingDuringASaveStaysUnsavedAndBothPanelsReload)
{
    const auto editor = openEditor("a.txt");
    const qsizetype loads = loadCount();
    m_disk.hold(Operation::writeText, true);
    editor->setText(u"first"_s);
    QCoro::Task<> saving = m_window->fileSaveButtonTapped();
    ASSERT_EQ(m_disk.heldCount(), 1);
    EXPECT_EQ(m_window->fileActionStatus(), u"Saving…"_s);
    // The busy flag stays off during a save, so the status text is the only sign of it in the
    // window.
    EXPECT_FALSE(m_window->isPerformingFileAction());
    // A second Save while the first runs does nothing.
    await(m_window->fileSaveButtonTapped());
    EXPECT_EQ(m_disk.heldCount(), 1);

    // Typed after the save took its text. The write carries "first", which becomes the saved text,
    // while the editor holds "second"; the two differ, so Close has to ask.
    editor->setText(u"second"_s);
    m_disk.release(0);
    await(std::move(saving));
    EXPECT_EQ(m_disk.calls(Operation::writeText).at(0).text, u"first"_s);
    EXPECT_EQ(editor->savedText(), u"first"_s);
    // One load for each of the two panels.
    EXPECT_EQ(loadCount(), loads + 2);
    EXPECT_EQ(m_window->fileActionStatus(), std::nullopt);

    m_window->fileCloseButtonTapped();
    EXPECT_TRUE(editor->isClosePromptPresented());
}

TEST_F(HostingTest, SaveInTheQuestionClosesOnlyAfterAWrite)
{
    const auto editor = openEditor("a.txt");
    editor->setText(u"changed"_s);
    m_window->fileCloseButtonTapped();
    const qsizetype loads = loadCount();
    m_disk.setFailure(Operation::writeText,
                      std::make_exception_ptr(DiskActionError(u"The disk is full."_s)));
    await(m_window->saveAndCloseFileButtonTapped());
    // A failed write must not cost the user the text, so the editor stays. The message goes to the
    // editor's own failure and not to the window's alert, and the panels are not reloaded.
    EXPECT_EQ(m_window->fileText(), editor);
    EXPECT_FALSE(editor->isClosePromptPresented());
    EXPECT_EQ(editor->failure(), (FileActionFailure{u"Save failed"_s, u"The disk is full."_s}));
    EXPECT_EQ(m_window->fileActionFailure(), std::nullopt);
    EXPECT_EQ(loadCount(), loads);
    EXPECT_EQ(m_window->fileActionStatus(), std::nullopt);

    m_disk.setFailure(Operation::writeText, nullptr);
    // The failed save has taken the question away, so Close is pressed again to bring it back. The
    // edit is still unsaved, which is why it appears.
    m_window->fileCloseButtonTapped();
    await(m_window->saveAndCloseFileButtonTapped());
    EXPECT_EQ(m_window->fileText(), nullptr);
    // The local shared pointer keeps the model readable after the window has let go of it.
    EXPECT_EQ(editor->savedText(), u"changed"_s);
    EXPECT_EQ(loadCount(), loads + 2);
}

TEST_F(HostingTest, SlowSaveAndCloseLeavesAnEditorOpenedMeanwhile)
{
    const auto first = openEditor("a.txt");
    first->setText(u"alpha edited"_s);
    m_window->fileCloseButtonTapped();
    m_disk.hold(Operation::writeText, true);
    QCoro::Task<> saving = m_window->saveAndCloseFileButtonTapped();
    ASSERT_EQ(m_disk.heldCount(), 1);

    // While the write runs: Close again, "Don't Save", F4 on another file, typing.
    m_window->fileCloseButtonTapped();
    ASSERT_TRUE(first->isClosePromptPresented());
    // Discarding lets go of the first editor while its write is still held, which frees the window
    // for another file.
    m_window->discardFileButtonTapped();
    const auto second = openEditor("b.txt");
    ASSERT_NE(second, first);
    second->setText(u"beta typed"_s);

    m_disk.release(0);
    await(std::move(saving));
    EXPECT_EQ(m_disk.calls(Operation::writeText).at(0).text, u"alpha edited"_s);
    // The finished save may close only the editor it belongs to. Closing whatever is open at that
    // point would throw away the text typed in b.txt.
    EXPECT_EQ(m_window->fileText(), second);
    EXPECT_EQ(second->text(), u"beta typed"_s);
}

} // namespace
} // namespace Bifold::Testing
