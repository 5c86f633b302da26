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

class HostingTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        disk.setFileText(fileURL("/home/u/a.txt"), {u"alpha"_s, false});
        disk.setFileText(fileURL("/home/u/b.txt"), {u"beta"_s, false});
        QObject::connect(window.get(), &VarnelViewModel::fileActionStatusChanged, window.get(),
                         [this] { statuses.append(window->fileActionStatus().value_or(u"-"_s)); });
    }

    // Opens the file under the left cursor in the editor.
    std::shared_ptr<FileTextViewModel> openEditor(const char *name)
    {
        window->left().setCursorID(QString::fromUtf8(name));
        await(window->editButtonTapped());
        EXPECT_NE(window->fileText(), nullptr);
        return window->fileText();
    }

    QStringList statuses;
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
        window->left().setCursorID(QString::fromUtf8(test.cursor));
        window->setPerformingFileAction(test.busy);
        window->viewButtonTapped();
        await(window->editButtonTapped());
        EXPECT_EQ(window->fileViewer(), std::nullopt);
        EXPECT_EQ(window->fileText(), nullptr);
        EXPECT_TRUE(disk.calls(Operation::readText).isEmpty());
        window->setPerformingFileAction(false);
    }

    window->left().setCursorID(u"b.txt"_s);
    window->viewButtonTapped();
    EXPECT_EQ(window->fileViewer(), FileViewer{fileURL("/home/u/b.txt")});
}

TEST_F(HostingTest, EditReadsWhileBusyThenOpensAnEditableModel)
{
    disk.hold(Operation::readText, true);
    window->left().setCursorID(u"b.txt"_s);
    QCoro::Task<> opening = window->editButtonTapped();
    ASSERT_EQ(disk.heldCount(), 1);
    EXPECT_EQ(disk.heldCall(0).source, fileURL("/home/u/b.txt"));
    EXPECT_TRUE(window->isPerformingFileAction());
    EXPECT_EQ(window->fileActionStatus(), u"Opening…"_s);

    disk.release(0);
    await(std::move(opening));
    const auto editor = window->fileText();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->url(), fileURL("/home/u/b.txt"));
    EXPECT_EQ(editor->name(), u"b.txt"_s);
    EXPECT_EQ(editor->text(), u"beta"_s);
    EXPECT_EQ(editor->savedText(), u"beta"_s);
    EXPECT_TRUE(editor->isEditable());
    EXPECT_FALSE(editor->isTruncated());
    EXPECT_FALSE(window->isPerformingFileAction());
    EXPECT_EQ(window->fileActionStatus(), std::nullopt);
    EXPECT_FALSE(window->canView());
}

TEST_F(HostingTest, StoppedOrCancelledReadOpensAndShowsNothing)
{
    disk.hold(Operation::readText, true);
    std::stop_source stop;
    QCoro::Task<> stopped = window->editButtonTapped(stop.get_token());
    stop.request_stop();
    EXPECT_TRUE(disk.heldStopToken(0).stop_requested());
    disk.release(0);
    await(std::move(stopped));

    QCoro::Task<> cancelled = window->editButtonTapped();
    disk.fail(0, std::make_exception_ptr(OperationCancelled()));
    await(std::move(cancelled));

    EXPECT_EQ(window->fileText(), nullptr);
    EXPECT_EQ(window->fileActionFailure(), std::nullopt);
    EXPECT_FALSE(window->isPerformingFileAction());
    EXPECT_EQ(window->fileActionStatus(), std::nullopt);

    // The window closing while the file is read stops the read; its end touches nothing.
    QCoro::Task<> orphaned = window->editButtonTapped();
    window.reset();
    EXPECT_TRUE(disk.heldStopToken(0).stop_requested());
    disk.release(0);
    await(std::move(orphaned));
}

// The limits of the editor, read from real files.
TEST_F(HostingTest, EditRefusesLargeAndBinaryFilesWithTheReadersMessage)
{
    TestTree tree;
    tree.write("limit.txt", QByteArray(1'048'576, 'a'));
    tree.write("over.txt", QByteArray(1'048'577, 'a'));
    tree.write("zero.bin", QByteArray("a\0b", 3));
    m_dependencies->diskClient.readText = DiskClient::live().readText;
    const PanelLocation location = PanelLocation::directory(tree.url());
    disk.setListing(location, snapshot(entries({"limit.txt", "over.txt", "zero.bin"})));
    window = std::make_unique<VarnelViewModel>();
    await(window->left().reload(Anchor::top(), location));

    struct Case
    {
        const char *file;
        std::optional<FileActionFailure> failure;
    };
    const Case cases[] = {
        {"over.txt", FileActionFailure{u"Edit failed"_s, u"This file is too large to edit."_s}},
        {"zero.bin", FileActionFailure{u"Edit failed"_s, u"This file is not text."_s}},
        {"limit.txt", std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        window->setFileActionFailure(std::nullopt);
        window->left().setCursorID(QString::fromUtf8(test.file));
        await(window->editButtonTapped());
        EXPECT_EQ(window->fileActionFailure(), test.failure);
        EXPECT_EQ(window->fileText() != nullptr, !test.failure);
        EXPECT_FALSE(window->isPerformingFileAction());
        EXPECT_EQ(window->fileActionStatus(), std::nullopt);
    }
    EXPECT_EQ(window->fileText()->text().size(), 1'048'576);
}

TEST_F(HostingTest, CloseAsksOnlyWithUnsavedEditsAndCancelKeepsThem)
{
    openEditor("a.txt");
    window->fileCloseButtonTapped();
    EXPECT_EQ(window->fileText(), nullptr);

    const auto editor = openEditor("a.txt");
    editor->setText(u"alpha!"_s);
    window->fileCloseButtonTapped();
    EXPECT_EQ(window->fileText(), editor);
    EXPECT_TRUE(editor->isClosePromptPresented());

    window->cancelDiscardFileButtonTapped();
    EXPECT_FALSE(editor->isClosePromptPresented());
    EXPECT_EQ(window->fileText(), editor);
    EXPECT_EQ(editor->text(), u"alpha!"_s);

    window->fileCloseButtonTapped();
    window->discardFileButtonTapped();
    EXPECT_EQ(window->fileText(), nullptr);
    EXPECT_TRUE(disk.calls(Operation::writeText).isEmpty());
}

TEST_F(HostingTest, UnchangedSaveWritesAndReloadsNothing)
{
    openEditor("a.txt");
    const qsizetype loads = loadCount();
    statuses.clear();
    await(window->fileSaveButtonTapped());
    EXPECT_TRUE(disk.calls(Operation::writeText).isEmpty());
    EXPECT_EQ(loadCount(), loads);
    EXPECT_EQ(statuses, (QStringList{u"Saving…"_s, u"-"_s}));
}

TEST_F(HostingTest, TypingDuringASaveStaysUnsavedAndBothPanelsReload)
{
    const auto editor = openEditor("a.txt");
    const qsizetype loads = loadCount();
    disk.hold(Operation::writeText, true);
    editor->setText(u"first"_s);
    QCoro::Task<> saving = window->fileSaveButtonTapped();
    ASSERT_EQ(disk.heldCount(), 1);
    EXPECT_EQ(window->fileActionStatus(), u"Saving…"_s);
    EXPECT_FALSE(window->isPerformingFileAction());
    // A second Save while the first runs does nothing.
    await(window->fileSaveButtonTapped());
    EXPECT_EQ(disk.heldCount(), 1);

    editor->setText(u"second"_s);
    disk.release(0);
    await(std::move(saving));
    EXPECT_EQ(disk.calls(Operation::writeText).at(0).text, u"first"_s);
    EXPECT_EQ(editor->savedText(), u"first"_s);
    EXPECT_EQ(loadCount(), loads + 2);
    EXPECT_EQ(window->fileActionStatus(), std::nullopt);

    window->fileCloseButtonTapped();
    EXPECT_TRUE(editor->isClosePromptPresented());
}

TEST_F(HostingTest, SaveInTheQuestionClosesOnlyAfterAWrite)
{
    const auto editor = openEditor("a.txt");
    editor->setText(u"changed"_s);
    window->fileCloseButtonTapped();
    const qsizetype loads = loadCount();
    disk.setFailure(Operation::writeText,
                    std::make_exception_ptr(DiskActionError(u"The disk is full."_s)));
    await(window->saveAndCloseFileButtonTapped());
    EXPECT_EQ(window->fileText(), editor);
    EXPECT_FALSE(editor->isClosePromptPresented());
    EXPECT_EQ(editor->failure(), (FileActionFailure{u"Save failed"_s, u"The disk is full."_s}));
    EXPECT_EQ(window->fileActionFailure(), std::nullopt);
    EXPECT_EQ(loadCount(), loads);
    EXPECT_EQ(window->fileActionStatus(), std::nullopt);

    disk.setFailure(Operation::writeText, nullptr);
    window->fileCloseButtonTapped();
    await(window->saveAndCloseFileButtonTapped());
    EXPECT_EQ(window->fileText(), nullptr);
    EXPECT_EQ(editor->savedText(), u"changed"_s);
    EXPECT_EQ(loadCount(), loads + 2);
}

TEST_F(HostingTest, SlowSaveAndCloseLeavesAnEditorOpenedMeanwhile)
{
    const auto first = openEditor("a.txt");
    first->setText(u"alpha edited"_s);
    window->fileCloseButtonTapped();
    disk.hold(Operation::writeText, true);
    QCoro::Task<> saving = window->saveAndCloseFileButtonTapped();
    ASSERT_EQ(disk.heldCount(), 1);

    // While the write runs: Close again, "Don't Save", F4 on another file, typing.
    window->fileCloseButtonTapped();
    ASSERT_TRUE(first->isClosePromptPresented());
    window->discardFileButtonTapped();
    const auto second = openEditor("b.txt");
    ASSERT_NE(second, first);
    second->setText(u"beta typed"_s);

    disk.release(0);
    await(std::move(saving));
    EXPECT_EQ(disk.calls(Operation::writeText).at(0).text, u"alpha edited"_s);
    EXPECT_EQ(window->fileText(), second);
    EXPECT_EQ(second->text(), u"beta typed"_s);
}

} // namespace
} // namespace Bifold::Testing
