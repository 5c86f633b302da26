/*
 * Types, deletes, saves and closes through the real editor sheet, then compares the view model's
 * text and the recorded disk writes with exact strings, so that opening or editing a file changes
 * nothing but what the user typed. A second group of tests drives the position map directly,
 * without a window. The map relates two coordinate systems: the document, where a line break takes
 * one position, and the file text, where CR LF takes two and a display break inside a long line
 * takes none. Each edit is reported to the map in document positions and lands in the text. The
 * window tests share the fixture's window and scripted disk, so loops over cases rebuild both
 * between rounds.
 */
#include "Bifold/Views/Sheets/FileTextView.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/Views/Sheets/EditorTextMap.h"
#include "Bifold/Views/Sheets/MiddleElidedLabel.h"
#include "SurfaceTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

using Operation = ScriptedDiskClient::Operation;

const QChar nbsp(0x00A0);
const QChar lineSeparator = QChar::LineSeparator;
const QChar paragraphSeparator = QChar::ParagraphSeparator;
// The tests below spell this limit out as 4096 in several expected values, so changing it means
// changing those numbers too.
constexpr qsizetype cut = EditorTextMap::maximumDisplayLine;

// A line of `length` characters in which each offset can be told apart.
QString longLine(qsizetype length)
{
    // The letters start over every 26 characters, so offset 27 holds "b" again. Neighbouring
    // characters still differ, which makes a cut or removal that is off by one visible in a
    // comparison.
    QString line;
    line.reserve(length);
    for (qsizetype index = 0; index < length; ++index)
        line.append(QChar(u'a' + static_cast<char16_t>(index % 26)));
    return line;
}

class EditorTest : public SurfaceTest
{
protected:
    // Opens the editor on a file with this exact text and returns the sheet.
    FileTextView *open(const QString &text, const QString &name = u"notes.txt"_s)
    {
        // The view model writes through the scripted client, so a test can hold a write, make it
        // fail or read back what was written.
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

    // Returns at once if the sheet has closed and no view model is left. A fatal assertion here
    // ends only this helper, not the test that called it.
    void waitForSaveToEnd()
    {
        FileTextViewModel *text = m_window->fileText().get();
        if (!text)
            return;
        QSignalSpy saving(text, &FileTextViewModel::isSavingChanged);
        // The state is read again after a signal, because a change signal alone does not say that
        // the save has ended.
        while (text->isSaving())
            ASSERT_TRUE(saving.wait());
    }
};

struct FileCase
{
    const char *name;
    QString text;
};

// These are texts that a plain text editor does not give back as they were: QTextDocument reads
// its breaks and both separators back as line feeds and a no-break space as a space. Saving what
// the editor returns would therefore rewrite parts of the file the user never touched.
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
        // The framework has already run SetUp once, so the pair runs in this order to keep the
        // calls balanced. The fresh start matters because the checks below expect no writes at
        // first and exactly one at the end, whatever the previous case wrote.
        TearDown();
        SetUp();
        FileTextView *sheet = open(test.text);
        ASSERT_NE(sheet, nullptr);
        FileTextViewModel *model = m_window->fileText().get();
        EXPECT_EQ(model->text(), test.text) << "opening changes nothing";
        EXPECT_FALSE(sheet->saveButton()->isEnabled());

        // Keys go to the window and not to the editor, so the focus decides who receives them, as
        // with real typing. The sheet must therefore open with the focus in the editor.
        QWindow *handle = sheet->windowHandle();
        sheet->editor()->moveCursor(QTextCursor::Start);
        QTest::keyClick(handle, Qt::Key_X);
        EXPECT_EQ(model->text(), u"x"_s + test.text);
        EXPECT_TRUE(sheet->saveButton()->isEnabled());
        QTest::keyClick(handle, Qt::Key_Backspace);
        EXPECT_EQ(model->text(), test.text);
        // Whether there is something to save depends on the text differing from the saved one, not
        // on whether an edit ever happened.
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
        // The one added character is the only difference; line endings and special characters
        // reach the disk as they were read.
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
        // Counted in the document, where a break is one position. In "a\rb\nc" position 4 is right
        // before "c". For a CR LF file the same count would differ from the offset in the text.
        int position;
        QString written;
    };
    // The second case mixes endings on purpose: the cursor stands after an LF, yet Return writes a
    // CR because that is the first ending in the file. Without any break to copy, a plain LF is
    // used.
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
    // The name looks like markup. A label that interpreted it would swallow the tags, so the
    // literal name is expected both in the sheet and in the question.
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
    // findChild returns a single match, so the answered question has to be gone before the next
    // one is looked up.
    deleteClosed();

    // A failed save keeps the sheet and shows why; OK clears it.
    m_disk.setFailure(Operation::writeText,
                      std::make_exception_ptr(DiskActionError(u"Disk full."_s)));
    sheet->closeButton()->click();
    question = sheet->findChild<QMessageBox *>();
    ASSERT_NE(question, nullptr);
    // Return takes the question's default button, which has to be Save.
    QTest::keyClick(question->windowHandle(), Qt::Key_Return);
    waitForSaveToEnd();
    // A view model that is still present means that the failed save did not close the sheet, so
    // the edits are kept.
    ASSERT_NE(m_window->fileText(), nullptr);
    deleteClosed();
    auto *failure = shown<QMessageBox>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->parentWidget(), sheet) << "over the editor";
    EXPECT_EQ(failure->text(), u"Save failed"_s);
    EXPECT_EQ(failure->informativeText(), u"Disk full."_s);
    QTest::keyClick(failure->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(m_window->fileText()->failure());
    // Clearing the failure does not mark the text as saved: "text!" still differs from the file,
    // so another try is possible.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    deleteClosed();

    // Don't Save closes without writing.
    m_disk.setFailure(Operation::writeText, nullptr);
    // A save has already been attempted above, so the count is compared instead of expecting an
    // empty list.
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
    // The cursor of a newly opened file stands at the start, hence "atext" below.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_A);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    auto *question = shown<QMessageBox>();
    ASSERT_NE(question, nullptr);
    QTest::keyClick(question->windowHandle(), Qt::Key_Return);
    QSignalSpy closed(m_window.get(), &VarnelViewModel::fileTextChanged);
    // The sheet closes only after the write has ended, which happens in the event loop. The view
    // model going away is the sign to wait for.
    while (m_window->fileText())
        ASSERT_TRUE(closed.wait());
    EXPECT_EQ(writtenTexts(), QStringList{u"atext"_s});
}

TEST_F(EditorTest, SaveIsDisabledWhileASaveRuns)
{
    FileTextView *sheet = open(u"text"_s);
    ASSERT_NE(sheet, nullptr);
    // Holding the write keeps the save running while the next keys are typed, which makes the
    // order of events certain.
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
    // The write carried "atext", but the editor holds "abtext" by now. The saved text must be what
    // was written, not what is shown when the write ends; otherwise the "b" would count as saved.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(m_window->fileText()->savedText(), u"atext"_s);
}

TEST(EditorTextMap, ReportedChangesThatChangeNothingLeaveTheText)
{
    const QString text = u"a\r\nb\rc"_s + nbsp;
    EditorTextMap map(text);
    EXPECT_EQ(map.documentText(), u"a\nb\nc"_s + nbsp);
    // The text has seven characters, the document six positions, because CR LF shrinks to one.
    EXPECT_EQ(map.documentLength(), 6);
    // The whole document reported as rewritten, as it reads back.
    const QString reread =
        u"a"_s + paragraphSeparator + u"b"_s + paragraphSeparator + u"c"_s + nbsp;
    // The return value tells whether the text changed. A reported break that falls on an existing
    // one keeps that break's own form, so CR LF and CR both survive the rewrite.
    EXPECT_FALSE(map.apply(0, 6, reread));
    EXPECT_EQ(map.text(), text);
    // A change past the end is clamped.
    EXPECT_TRUE(map.apply(5, 10, u"C"_s));
    // Only one position is left from 5 on, so the no-break space alone is replaced although ten
    // were reported.
    EXPECT_EQ(map.text(), u"a\r\nb\rcC"_s);
    // Removing across a wide break and inserting after it keeps the positions right.
    EXPECT_TRUE(map.apply(1, 2, u"-"_s));
    // Document positions 1 and 2 are the CR LF and "b", which makes three characters of the text.
    EXPECT_EQ(map.text(), u"a-\rcC"_s);
    EXPECT_TRUE(map.apply(2, 0, QString(paragraphSeparator)));
    // The new break is a CR LF although the only break left in the text is a CR: the line ending
    // in use outlives the removal of the break it was taken from.
    EXPECT_EQ(map.text(), u"a-\r\n\rcC"_s);
    EXPECT_EQ(map.documentLength(), 6);
}

TEST(EditorTextMap, FrameMarkersAreBreaksOfTheDocumentAndStayInTheText)
{
    // A text document turns U+FDD0 and U+FDD1 into block breaks, which read back as U+2029.
    const QString text = u"a"_s + QChar(0xFDD0) + u"b"_s + QChar(0xFDD1) + u"c\r\nd"_s;
    EditorTextMap map(text);
    EXPECT_EQ(map.documentText(), u"a\nb\nc\nd"_s);
    // The markers come before the CR LF but do not count as line endings, so a typed break copies
    // the CR LF.
    EXPECT_EQ(map.lineEnding(), u"\r\n"_s);
    const QString reread = u"a"_s + paragraphSeparator + u"b"_s + paragraphSeparator + u"c"_s +
                           paragraphSeparator + u"d"_s;
    EXPECT_FALSE(map.apply(0, 7, reread));
    // A change reported over the markers writes only what changed.
    EXPECT_TRUE(map.apply(0, 7, reread + u"x"_s));
    EXPECT_EQ(map.text(), text + u"x"_s);
}

// Covers lines longer than the display limit. A display break occupies a position in the document
// and a block of its own follows it, but it has no character in the file.
class LongLineEditorTest : public EditorTest
{
protected:
    void putCursor(FileTextView &sheet, int position)
    {
        QTextCursor cursor = sheet.editor()->textCursor();
        cursor.setPosition(position);
        sheet.editor()->setTextCursor(cursor);
    }

    // Lengths of the display lines, in UTF-16 units and without the breaks, as a block's text
    // leaves out its separator.
    [[nodiscard]] static std::vector<int> blockLengths(const FileTextView &sheet)
    {
        std::vector<int> lengths;
        for (QTextBlock block = sheet.editor()->document()->begin(); block.isValid();
             block = block.next())
            lengths.push_back(static_cast<int>(block.text().size()));
        return lengths;
    }

    void save(FileTextView &sheet)
    {
        QTest::keyClick(sheet.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        waitForSaveToEnd();
    }
};

TEST_F(LongLineEditorTest, ALongLineIsShownCutAndWrittenWhole)
{
    const QString text = longLine(10'000) + u"\r\nend"_s;
    FileTextView *sheet = open(text);
    ASSERT_NE(sheet, nullptr);
    // 10,000 characters give 4096 + 4096 + 1808; the CR LF then starts the block of three.
    EXPECT_EQ(blockLengths(*sheet), (std::vector<int>{4096, 4096, 1808, 3}));
    EXPECT_EQ(m_window->fileText()->text(), text);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(m_window->fileText(), nullptr);
    EXPECT_TRUE(writtenTexts().isEmpty());
    deleteClosed();

    // In the second display line: one display break before the cursor.
    sheet = open(text);
    putCursor(*sheet, 5000);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_X);
    save(*sheet);
    QString written = text;
    // Document position 5000 minus the one display break before it gives text offset 4999.
    written.insert(4999, u'x');
    EXPECT_EQ(writtenTexts(), QStringList{written});
}

TEST_F(LongLineEditorTest, RemovingADisplayBreakRemovesNoText)
{
    const QString text = longLine(5000);
    FileTextView *sheet = open(text);
    ASSERT_NE(sheet, nullptr);
    QWindow *handle = sheet->windowHandle();

    // Backspace at the start of the continued line joins the display lines.
    putCursor(*sheet, cut + 1);
    QTest::keyClick(handle, Qt::Key_Backspace);
    // The joined line is longer than the limit and is not cut again, otherwise the removed break
    // would reappear at once.
    EXPECT_EQ(blockLengths(*sheet), std::vector<int>{5000});
    EXPECT_EQ(m_window->fileText()->text(), text);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Undo brings the display break back, still no part of the text.
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(blockLengths(*sheet), (std::vector<int>{4096, 904}));
    EXPECT_EQ(m_window->fileText()->text(), text);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // Delete at the end of the first display line.
    putCursor(*sheet, cut);
    QTest::keyClick(handle, Qt::Key_Delete);
    EXPECT_EQ(blockLengths(*sheet), std::vector<int>{5000});
    EXPECT_EQ(m_window->fileText()->text(), text);

    // Everything deleted and the deletion undone.
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Delete);
    // The display break goes with everything else here, and the undo has to bring it back as a
    // display break; taken for a typed one, it would add a line ending to the text.
    EXPECT_EQ(m_window->fileText()->text(), QString());
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(blockLengths(*sheet), (std::vector<int>{4096, 904}));
    EXPECT_EQ(m_window->fileText()->text(), text);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // A selection over the break: only its characters go.
    putCursor(*sheet, cut - 1);
    QTest::keyClick(handle, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(handle, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(handle, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(handle, Qt::Key_Delete);
    QString expected = text;
    // The three steps cover the character at 4095, the display break at 4096 and the character
    // after it. Only two of them exist in the text, at offsets 4095 and 4096.
    expected.remove(cut - 1, 2);
    EXPECT_EQ(m_window->fileText()->text(), expected);
    save(*sheet);
    EXPECT_EQ(writtenTexts(), QStringList{expected});
}

TEST_F(LongLineEditorTest, AReturnTypedAtADisplayBreakIsALineEnding)
{
    // The cut falls right before "bcd", and the CR LF makes it clear which ending a typed Return
    // has to write.
    const QString text = longLine(cut) + u"bcd\r\nx"_s;
    struct Case
    {
        const char *name;
        std::vector<Qt::Key> keys;
        QString written;
    };
    // An emptied continued line is the hard case: the cursor then stands between a display break
    // and a real one, and a Return there must add a third break of the file's kind. In the last
    // two cases the selection also takes the character at offset 4095, hence the prefix that is
    // one shorter.
    const Case cases[] = {
        {"at the start of the continued line", {Qt::Key_Return}, longLine(cut) + u"\r\nbcd\r\nx"_s},
        // The emptied line's cursor stands right after the display break.
        {"in the emptied continued line",
         {Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Q, Qt::Key_Return},
         longLine(cut) + u"q\r\n\r\nx"_s},
        {"over a selected display break",
         {Qt::Key_Left, Qt::Key_Return},
         longLine(cut) + u"\r\nbcd\r\nx"_s},
        // A selection that ends right after the break, in the emptied continued line.
        {"typed over a selection ending in the emptied continued line",
         {Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Left, Qt::Key_Q,
          Qt::Key_Return},
         longLine(cut - 1) + u"q\r\n\r\nx"_s},
        {"a Return over a selection ending in the emptied continued line",
         {Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Left,
          Qt::Key_Return},
         longLine(cut - 1) + u"\r\n\r\nx"_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        FileTextView *sheet = open(text);
        ASSERT_NE(sheet, nullptr);
        putCursor(*sheet, cut + 1);
        for (const Qt::Key key : test.keys) {
            // Left is sent with Shift, so in the key lists it extends a selection backwards and
            // does not merely move the cursor.
            const bool select = key == Qt::Key_Left;
            QTest::keyClick(sheet->windowHandle(), key,
                            select ? Qt::ShiftModifier : Qt::NoModifier);
        }
        EXPECT_EQ(m_window->fileText()->text(), test.written);
    }
}

TEST_F(LongLineEditorTest, ASurrogatePairIsNeverCut)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const QString text = longLine(cut - 1) + pair + u"b"_s;
    FileTextView *sheet = open(text);
    ASSERT_NE(sheet, nullptr);
    // The pair occupies offsets 4095 and 4096, so a cut at 4096 would split it. The cut moves one
    // back, and the second line holds the pair's two units and "b".
    EXPECT_EQ(blockLengths(*sheet), (std::vector<int>{4095, 3}));
    EXPECT_EQ(sheet->editor()->document()->lastBlock().text(), pair + u"b"_s);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(writtenTexts().isEmpty());
}

TEST_F(LongLineEditorTest, CopyingGivesTheFilesText)
{
    const QString text = u"a"_s + nbsp + u"\r\n"_s + longLine(5000);
    FileTextView *sheet = open(text);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // The copy has to leave out the display break inside the long line while keeping the CR LF and
    // the no-break space, none of which the editor's plain text would do.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST(EditorTextMap, LongLinesAreCutIntoDisplayLines)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    struct Case
    {
        const char *name;
        QString text;
        // Document positions, which count the breaks before them.
        std::vector<qsizetype> displayBreaks;
    };
    // With two cuts the second break is at 8193: 4096 characters, one break, 4096 more. After a
    // leading CR LF the line starts at position 1, so its cut is at 4097. A pair that ends exactly
    // at the limit stays before the cut, and a high surrogate without its partner is cut like an
    // ordinary character.
    const Case cases[] = {
        {"at the limit", longLine(cut), {}},
        {"one past it", longLine(cut + 1), {cut}},
        {"two cuts", longLine(2 * cut + 1), {cut, 2 * cut + 1}},
        {"after a CR LF", u"\r\n"_s + longLine(cut + 1), {cut + 1}},
        {"each line on its own", longLine(cut) + u"\n"_s + longLine(cut), {}},
        {"a pair across the limit", longLine(cut - 1) + pair, {cut - 1}},
        {"a pair at the limit", longLine(cut - 2) + pair + u"b"_s, {cut}},
        {"a lone high surrogate", longLine(cut - 1) + pair[0] + u"b"_s, {cut}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const EditorTextMap map(test.text);
        EXPECT_EQ(map.displayBreaks(), test.displayBreaks);
        for (const qsizetype position : test.displayBreaks)
            EXPECT_EQ(map.documentText()[position], u'\n');
        // Reading the whole range back gives the file text, so no display break leaks out as a
        // line feed.
        EXPECT_EQ(map.textBetween(0, map.documentLength()), test.text);
    }
}

TEST(EditorTextMap, DisplayBreaksStandForNoText)
{
    // Document: 4,096 characters, a display break at 4096, 904 characters, CR LF at 5001, "z".
    const QString text = longLine(5000) + u"\r\nz"_s;
    const QString breakChar(paragraphSeparator);
    struct Case
    {
        const char *name;
        qsizetype position;
        qsizetype removed;
        QString inserted;
        // Offsets within the inserted string. A typed break and a display break arrive as the same
        // character, so this list alone tells them apart: an unlisted one becomes a line ending in
        // the text, a listed one adds nothing.
        std::vector<qsizetype> insertedDisplayBreaks;
        QString written;
        std::vector<qsizetype> displayBreaks;
    };
    // Works in text offsets on a copy, so the expected result does not depend on the map's own
    // conversion.
    const auto edited = [&](qsizetype offset, qsizetype length, const QString &replacement) {
        return QString(text).replace(offset, length, replacement);
    };
    // Position 4100 is text offset 4099, one display break being before it. Position 5002 is
    // offset 5002 again, because the extra character of the CR LF makes up for the display break.
    // Inserting at 10 moves the old break from 4096 to 4097, while inserting after it leaves it in
    // place.
    const Case cases[] = {
        {"typed before the break", 10, 0, u"x"_s, {}, edited(10, 0, u"x"_s), {4097}},
        {"typed after the break", 4100, 0, u"x"_s, {}, edited(4099, 0, u"x"_s), {4096}},
        {"typed after the CR LF", 5002, 0, u"x"_s, {}, edited(5002, 0, u"x"_s), {4096}},
        {"the break removed", 4096, 1, {}, {}, text, {}},
        {"a range over the break", 4095, 3, {}, {}, edited(4095, 2, {}), {}},
        {"the break replaced by a typed one",
         4096,
         1,
         breakChar,
         {},
         edited(4096, 0, u"\r\n"_s),
         {}},
        {"a break typed right after it",
         4097,
         0,
         breakChar,
         {},
         edited(4096, 0, u"\r\n"_s),
         {4096}},
        {"the break put back", 4096, 1, breakChar, {0}, text, {4096}},
        {"a new display break", 10, 0, breakChar, {0}, text, {10, 4097}},
        {"the whole document read back",
         0,
         5003,
         longLine(4096) + breakChar + longLine(5000).mid(4096) + breakChar + u"z"_s,
         {4096},
         text,
         {4096}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EditorTextMap map(text);
        ASSERT_EQ(map.documentLength(), 5003);
        const bool changed =
            map.apply(test.position, test.removed, test.inserted, test.insertedDisplayBreaks);
        // Adding or removing a display break alone reports no change, even though the map's list
        // of breaks and its length do change.
        EXPECT_EQ(changed, test.written != text);
        EXPECT_EQ(map.text(), test.written);
        EXPECT_EQ(map.displayBreaks(), test.displayBreaks);
        // The length follows the reported edit in document positions, whatever the inserted break
        // is worth in the text. A typed break adds one here and two characters there.
        EXPECT_EQ(map.documentLength(), 5003 - test.removed + test.inserted.size());
        EXPECT_EQ(map.textBetween(0, map.documentLength()), test.written);
    }

    const EditorTextMap map(text);
    // Ten positions, one of them the display break at 4096, give nine characters.
    EXPECT_EQ(map.textBetween(4090, 4100), longLine(5000).mid(4090, 9));
    // Three positions give four characters, since the break at 5001 comes back as the full CR LF.
    EXPECT_EQ(map.textBetween(5000, 5003), QString(longLine(5000).back()) + u"\r\nz"_s);
}

} // namespace
} // namespace Bifold::Testing
