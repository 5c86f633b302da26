#include "Bifold/Views/Sheets/FileTextView.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/Views/Sheets/EditorTextMap.h"
#include "Bifold/Views/Sheets/MiddleElidedLabel.h"
#include "SurfaceTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Operation = ScriptedDiskClient::Operation;

const QChar nbsp(0x00A0);
const QChar lineSeparator = QChar::LineSeparator;
const QChar paragraphSeparator = QChar::ParagraphSeparator;

class EditorTest : public SurfaceTest
{
protected:
    // Opens the editor on a file with this exact text and returns the sheet.
    FileTextView *open(const QString &text, const QString &name = u"notes.txt"_s)
    {
        m_window->setFileText(std::make_shared<FileTextViewModel>(
            fileURL("/home/u/").appending(name), FileTextMode::edit, FileTextContents{text, false},
            m_disk.client()));
        return shown<FileTextView>();
    }

    [[nodiscard]] QStringList writtenTexts() const
    {
        QStringList texts;
        for (const auto &call : m_disk.calls(Operation::writeText))
            texts.append(call.text);
        return texts;
    }

    void waitForSaveToEnd()
    {
        FileTextViewModel *text = m_window->fileText().get();
        if (!text)
            return;
        QSignalSpy saving(text, &FileTextViewModel::isSavingChanged);
        while (text->isSaving())
            ASSERT_TRUE(saving.wait());
    }
};

struct FileCase
{
    const char *name;
    QString text;
};

std::vector<FileCase> fileCases()
{
    return {
        {"CR LF", u"one\r\ntwo\r\n"_s},
        {"lone CR", u"one\rtwo"_s},
        {"no-break space", u"a"_s + nbsp + u"b"_s},
        {"paragraph separator", u"one"_s + paragraphSeparator + u"two"_s},
        {"line separator", u"one"_s + lineSeparator + u"two"_s},
        {"mixed", u"a\r\nb\nc\rd"_s + lineSeparator + u"e"_s + nbsp + u"\r\n"_s},
    };
}

TEST_F(EditorTest, UntouchedBytesStayAsTheFileHasThem)
{
    for (const FileCase &test : fileCases()) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        FileTextView *sheet = open(test.text);
        ASSERT_NE(sheet, nullptr);
        FileTextViewModel *model = m_window->fileText().get();
        EXPECT_EQ(model->text(), test.text) << "opening changes nothing";
        EXPECT_FALSE(sheet->saveButton()->isEnabled());

        QWindow *handle = sheet->windowHandle();
        sheet->editor()->moveCursor(QTextCursor::Start);
        QTest::keyClick(handle, Qt::Key_X);
        EXPECT_EQ(model->text(), u"x"_s + test.text);
        EXPECT_TRUE(sheet->saveButton()->isEnabled());
        QTest::keyClick(handle, Qt::Key_Backspace);
        EXPECT_EQ(model->text(), test.text);
        EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "typed and deleted again";

        // Closing an untouched file writes nothing.
        QTest::keyClick(handle, Qt::Key_Escape);
        EXPECT_EQ(m_window->fileText(), nullptr);
        EXPECT_TRUE(writtenTexts().isEmpty());
        deleteClosed();

        sheet = open(test.text);
        sheet->editor()->moveCursor(QTextCursor::Start);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_X);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        waitForSaveToEnd();
        EXPECT_EQ(writtenTexts(), QStringList{u"x"_s + test.text});
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
    }
}

TEST_F(EditorTest, ANewLineIsTheFilesFirstLineEnding)
{
    struct Case
    {
        const char *name;
        QString text;
        int position;
        QString written;
    };
    const Case cases[] = {
        {"CR LF", u"a\r\nb"_s, 1, u"a\r\n\r\nb"_s},
        {"lone CR", u"a\rb\nc"_s, 4, u"a\rb\n\rc"_s},
        {"no break at all", u"ab"_s, 1, u"a\nb"_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        FileTextView *sheet = open(test.text);
        ASSERT_NE(sheet, nullptr);
        QTextCursor cursor = sheet->editor()->textCursor();
        cursor.setPosition(test.position);
        sheet->editor()->setTextCursor(cursor);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        EXPECT_EQ(m_window->fileText()->text(), test.written);
        // Deleting a break of the file removes it whole.
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Backspace);
        EXPECT_EQ(m_window->fileText()->text(), test.text);
    }
}

TEST_F(EditorTest, CloseWithEditsAsksAndEachAnswerDoesItsPart)
{
    FileTextView *sheet = open(u"text"_s, u"<b>a<i>.txt"_s);
    ASSERT_NE(sheet, nullptr);
    const auto *name = sheet->findChild<MiddleElidedLabel *>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fullText(), u"<b>a<i>.txt"_s);
    expectPlainLabels(*sheet);
    sheet->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Exclam);

    // Cancel: the sheet stays with the edits.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    auto *question = sheet->findChild<QMessageBox *>();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->isVisible());
    EXPECT_EQ(question->text(), u"Save changes to \"<b>a<i>.txt\"?"_s);
    EXPECT_EQ(buttonTexts(*question), (QStringList{u"Cancel"_s, u"Don't Save"_s, u"Save"_s}));
    expectPlainLabels(*question);
    QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->fileText()->isClosePromptPresented());
    EXPECT_EQ(m_window->fileText()->text(), u"text!"_s);
    deleteClosed();

    // A failed save keeps the sheet and shows why; OK clears it.
    m_disk.setFailure(Operation::writeText,
                      std::make_exception_ptr(DiskActionError(u"Disk full."_s)));
    sheet->closeButton()->click();
    question = sheet->findChild<QMessageBox *>();
    ASSERT_NE(question, nullptr);
    QTest::keyClick(question->windowHandle(), Qt::Key_Return);
    waitForSaveToEnd();
    ASSERT_NE(m_window->fileText(), nullptr);
    deleteClosed();
    auto *failure = shown<QMessageBox>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->parentWidget(), sheet) << "over the editor";
    EXPECT_EQ(failure->text(), u"Save failed"_s);
    EXPECT_EQ(failure->informativeText(), u"Disk full."_s);
    QTest::keyClick(failure->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(m_window->fileText()->failure());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    deleteClosed();

    // Don't Save closes without writing.
    m_disk.setFailure(Operation::writeText, nullptr);
    const qsizetype writes = writtenTexts().size();
    sheet->close(); // the window manager's close acts as "Close"
    question = shown<QMessageBox>();
    ASSERT_NE(question, nullptr);
    button(*question, u"Don't Save"_s)->click();
    EXPECT_EQ(m_window->fileText(), nullptr);
    EXPECT_EQ(writtenTexts().size(), writes);
}

TEST_F(EditorTest, SaveInTheQuestionWritesAndCloses)
{
    FileTextView *sheet = open(u"text"_s);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_A);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    auto *question = shown<QMessageBox>();
    ASSERT_NE(question, nullptr);
    QTest::keyClick(question->windowHandle(), Qt::Key_Return);
    QSignalSpy closed(m_window.get(), &VarnelViewModel::fileTextChanged);
    while (m_window->fileText())
        ASSERT_TRUE(closed.wait());
    EXPECT_EQ(writtenTexts(), QStringList{u"atext"_s});
}

TEST_F(EditorTest, SaveIsDisabledWhileASaveRuns)
{
    FileTextView *sheet = open(u"text"_s);
    ASSERT_NE(sheet, nullptr);
    m_disk.hold(Operation::writeText, true);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_A);
    sheet->saveButton()->click();
    ASSERT_EQ(m_disk.heldCount(), 1);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Typed while the write runs: still unsaved afterwards.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_B);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    m_disk.release(0);
    waitForSaveToEnd();
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(m_window->fileText()->savedText(), u"atext"_s);
}

TEST(EditorTextMap, ReportedChangesThatChangeNothingLeaveTheText)
{
    const QString text = u"a\r\nb\rc"_s + nbsp;
    EditorTextMap map(text);
    EXPECT_EQ(map.documentText(), u"a\nb\nc"_s + nbsp);
    EXPECT_EQ(map.documentLength(), 6);
    // The whole document reported as rewritten, as it reads back.
    const QString reread =
        u"a"_s + paragraphSeparator + u"b"_s + paragraphSeparator + u"c"_s + nbsp;
    EXPECT_FALSE(map.apply(0, 6, reread));
    EXPECT_EQ(map.text(), text);
    // A change past the end is clamped.
    EXPECT_TRUE(map.apply(5, 10, u"C"_s));
    EXPECT_EQ(map.text(), u"a\r\nb\rcC"_s);
    // Removing across a wide break and inserting after it keeps the positions right.
    EXPECT_TRUE(map.apply(1, 2, u"-"_s));
    EXPECT_EQ(map.text(), u"a-\rcC"_s);
    EXPECT_TRUE(map.apply(2, 0, QString(paragraphSeparator)));
    EXPECT_EQ(map.text(), u"a-\r\n\rcC"_s);
    EXPECT_EQ(map.documentLength(), 6);
}

} // namespace
} // namespace Bifold::Testing
