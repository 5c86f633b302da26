/*
 * Checks how an edited text is saved: when a save is skipped, what counts as the saved text
 * afterwards, and what happens when the write fails, is cancelled, overlaps another save or
 * outlives its model. The save tests type with setText and await saveButtonTapped, whose result
 * says whether the text was written. A ScriptedDiskClient records the writes, can make them fail,
 * and can hold one back until release so that a test can act in the middle of it. One test takes
 * its client from the dependency container instead.
 */
#include "Bifold/ViewModel/FileTextViewModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/ScriptedDiskClient.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

const FileURL file = FileURL::fromPath(QStringLiteral("/data/notes.txt"));

FileTextContents contents(const char *text)
{
    return FileTextContents{.text = QString::fromUtf8(text), .isTruncated = false};
}

using Testing::ScriptedDiskClient;
using Operation = ScriptedDiskClient::Operation;

// The texts written so far, in order.
QStringList written(const ScriptedDiskClient &disk)
{
    // Also checks the target of each write, so a test that compares the texts fails too if one
    // went to another file.
    QStringList texts;
    for (const ScriptedDiskClient::Call &call : disk.calls(Operation::writeText)) {
        EXPECT_EQ(call.source, file);
        texts.append(call.text);
    }
    return texts;
}

TEST(FileTextViewModel, SavesNothingWhenNotEditableOrUnchanged)
{
    struct Case
    {
        const char *name;
        FileTextMode mode;
        // Null means that nothing is typed at all.
        const char *typed;
    };
    const Case cases[] = {
        {"opened for viewing", FileTextMode::view, "changed"},
        {"unchanged", FileTextMode::edit, nullptr},
        {"typed back to the original", FileTextMode::edit, "original"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDiskClient disk;
        FileTextViewModel model(file, c.mode, contents("original"), disk.client());
        if (c.typed != nullptr) {
            // Passing through another text makes the second setText a real change, so the last row
            // shows that a save compares with the saved text and does not just remember that
            // something was typed.
            model.setText(QStringLiteral("something else"));
            model.setText(QString::fromUtf8(c.typed));
        }
        const QSignalSpy savingChanged(&model, &FileTextViewModel::isSavingChanged);
        EXPECT_FALSE(Testing::await(model.saveButtonTapped()));
        EXPECT_TRUE(written(disk).isEmpty());
        // A skipped save must not switch isSaving on even briefly, so no signal is allowed, not
        // merely a final value of false.
        EXPECT_EQ(savingChanged.count(), 0);
        EXPECT_EQ(model.failure(), std::nullopt);
    }
}

TEST(FileTextViewModel, SavingAnEditedTextWritesItAndMakesItTheSavedText)
{
    ScriptedDiskClient disk;
    FileTextViewModel model(file, FileTextMode::edit, contents("original"), disk.client());
    EXPECT_EQ(model.name(), QStringLiteral("notes.txt"));
    model.setText(QStringLiteral("edited"));
    // Both spies start after the typing, so they count only what the save itself causes.
    const QSignalSpy savedChanged(&model, &FileTextViewModel::savedTextChanged);
    const QSignalSpy savingChanged(&model, &FileTextViewModel::isSavingChanged);

    EXPECT_TRUE(Testing::await(model.saveButtonTapped()));
    EXPECT_EQ(written(disk), QStringList{QStringLiteral("edited")});
    EXPECT_EQ(model.savedText(), QStringLiteral("edited"));
    EXPECT_FALSE(model.isSaving());
    EXPECT_EQ(savedChanged.count(), 1);
    // One signal when saving starts and one when it ends.
    EXPECT_EQ(savingChanged.count(), 2);
}

TEST(FileTextViewModel, TextTypedDuringASlowSaveStaysUnsaved)
{
    ScriptedDiskClient disk;
    // Keeps the write pending until release, which leaves time to type and to ask for a second
    // save.
    disk.hold(Operation::writeText, true);
    FileTextViewModel model(file, FileTextMode::edit, contents(""), disk.client());
    model.setText(QStringLiteral("first"));
    // The task runs up to the held write before it is awaited, which is why isSaving is already
    // true on the next line.
    QCoro::Task<bool> save = model.saveButtonTapped();
    EXPECT_TRUE(model.isSaving());

    model.setText(QStringLiteral("first and more"));
    QCoro::Task<bool> second = model.saveButtonTapped();
    // A save asked for during another is refused at once with false; it is not queued to run
    // later.
    EXPECT_TRUE(second.isReady()) << "a second save waited";
    EXPECT_FALSE(Testing::await(std::move(second)));

    disk.release(0);
    EXPECT_TRUE(Testing::await(std::move(save)));
    // The write carries the text as it was when the save began. Only "first" becomes the saved
    // text, so "first and more" still differs from it and remains unsaved.
    EXPECT_EQ(written(disk), QStringList{QStringLiteral("first")});
    EXPECT_EQ(model.savedText(), QStringLiteral("first"));
    EXPECT_EQ(model.text(), QStringLiteral("first and more"));
    EXPECT_FALSE(model.isSaving());
}

TEST(FileTextViewModel, ASavesOutcomeIsInPlaceWhenIsSavingDrops)
{
    // A failed save is reported and a cancelled one is not; either way the changes stay unsaved.
    struct Case
    {
        const char *name;
        // Null lets the write succeed; the loop also reads it as the expected result of the save.
        std::exception_ptr error;
        QString savedText;
        std::optional<FileActionFailure> failure;
    };
    const Case cases[] = {
        {"written", nullptr, QStringLiteral("edited"), std::nullopt},
        {"refused", std::make_exception_ptr(DiskActionError(QStringLiteral("Permission denied"))),
         QStringLiteral("original"),
         FileActionFailure{QStringLiteral("Save failed"), QStringLiteral("Permission denied")}},
        {"cancelled", std::make_exception_ptr(OperationCancelled()), QStringLiteral("original"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDiskClient disk;
        disk.setFailure(Operation::writeText, c.error);
        FileTextViewModel model(file, FileTextMode::edit, contents("original"), disk.client());
        model.setText(QStringLiteral("edited"));
        // Stays empty until the handler sees saving end, so the comparison below also fails if
        // that signal never comes.
        std::optional<QString> savedWhenDone;
        std::optional<FileActionFailure> failureWhenDone;
        // Samples the model from inside the signal. A listener that reacts to the end of saving
        // reads savedText and failure right there, so both have to be set before isSaving drops.
        QObject::connect(&model, &FileTextViewModel::isSavingChanged, &model, [&] {
            // Skips the first of the two signals, the one for saving being switched on.
            if (model.isSaving())
                return;
            savedWhenDone = model.savedText();
            failureWhenDone = model.failure();
        });
        EXPECT_EQ(Testing::await(model.saveButtonTapped()), c.error == nullptr);
        EXPECT_EQ(savedWhenDone, c.savedText);
        EXPECT_EQ(failureWhenDone, c.failure);
        EXPECT_EQ(model.failure(), c.failure);
        EXPECT_EQ(model.savedText(), c.savedText);
        EXPECT_EQ(model.text(), QStringLiteral("edited"));
        EXPECT_FALSE(model.isSaving());
    }
}

TEST(FileTextViewModel, RunsAgainstThePreviewAndTestClientsOfTheContainer)
{
    {
        // The model is given no client here, so it takes the one from the installed container. The
        // braces end this scope before the next container is installed.
        const ScopedDependencies scoped(Dependencies::preview());
        FileTextViewModel model(file, FileTextMode::edit, contents("original"));
        model.setText(QStringLiteral("edited"));
        EXPECT_TRUE(Testing::await(model.saveButtonTapped()));
        EXPECT_EQ(model.savedText(), QStringLiteral("edited"));
    }
    {
        const ScopedDependencies scoped(Dependencies::test());
        // The test container's client reports its use as an issue. Capturing it lets the test
        // check the message, and the save still has to end as an ordinary failure.
        const Testing::IssueCapture capture;
        FileTextViewModel model(file, FileTextMode::edit, contents("original"));
        model.setText(QStringLiteral("edited"));
        EXPECT_FALSE(Testing::await(model.saveButtonTapped()));
        ASSERT_TRUE(model.failure().has_value());
        EXPECT_EQ(model.failure()->title, QStringLiteral("Save failed"));
        EXPECT_NE(model.text(), model.savedText());
        EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("DiskClient.writeText")});
    }
}

TEST(FileTextViewModel, AModelDestroyedDuringASaveIsLeftAloneAndTheAnswerSaysWhetherItWrote)
{
    for (const bool fails : {false, true}) {
        ScriptedDiskClient disk;
        disk.hold(Operation::writeText, true);
        if (fails)
            disk.setFailure(Operation::writeText,
                            std::make_exception_ptr(DiskActionError(QStringLiteral("Disk full"))));
        // Held by pointer so that it can be destroyed while its save is still running.
        auto model = std::make_unique<FileTextViewModel>(file, FileTextMode::edit, contents(""),
                                                         disk.client());
        model->setText(QStringLiteral("edited"));
        QCoro::Task<bool> save = model->saveButtonTapped();
        // The write is still held, so the save resumes after its model is gone. It may not touch
        // the model then, yet must still return true for a finished write and false for "Disk
        // full".
        model.reset();
        disk.release(0);
        EXPECT_EQ(Testing::await(std::move(save)), !fails);
        ASSERT_EQ(disk.calls(Operation::writeText).size(), 1);
        EXPECT_EQ(disk.calls(Operation::writeText).first().text, QStringLiteral("edited"));
    }
}

TEST(FileTextViewModel, SettersNotifyOnlyRealChanges)
{
    FileTextViewModel model(file, FileTextMode::edit, contents("same"),
                            ScriptedDiskClient().client());
    const QSignalSpy textChanged(&model, &FileTextViewModel::textChanged);
    const QSignalSpy failureChanged(&model, &FileTextViewModel::failureChanged);
    model.setText(QStringLiteral("same"));
    const FileActionFailure failure{QStringLiteral("Save failed"), QStringLiteral("No space")};
    model.setFailure(failure);
    // A separate object with equal content, which must not notify: of the three calls only setting
    // and clearing the failure count, giving two signals.
    model.setFailure(FileActionFailure{QStringLiteral("Save failed"), QStringLiteral("No space")});
    model.setFailure(std::nullopt);
    EXPECT_EQ(textChanged.count(), 0);
    EXPECT_EQ(failureChanged.count(), 2);
}

} // namespace
} // namespace Bifold
