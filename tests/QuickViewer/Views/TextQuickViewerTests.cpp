/*
 * Checks a text viewer through its child widgets, against files written to a test tree. Each test
 * gives the viewer a probe's reader and shows it, since showing is what starts the read, then
 * waits for the probe before judging the outcome. Together they cover what is displayed for good
 * and bad files, how often a file is read, a viewer destroyed during its read, and long lines that
 * are split on screen but copied unchanged.
 */
#include "QuickViewer/Views/TextQuickViewer.h"

#include "Bifold/Support/SystemError.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/QuickViewerNote.h"
#include "ReadProbe.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::ReadProbe;
using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

// Runs the file system calls of the whole process, its worker threads included, as the user
// "nobody" while it lives: root reads any file whatever its permissions.
class UnprivilegedScope
{
public:
    // Only the effective user changes. The saved one stays root, which is what lets the destructor
    // switch back.
    UnprivilegedScope() { m_active = ::seteuid(65534) == 0; }
    ~UnprivilegedScope()
    {
        if (m_active)
            (void)::seteuid(0);
    }
    // A copy would switch back to root when it died, while the first scope still counted on being
    // unprivileged.
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    [[nodiscard]] bool isActive() const { return m_active; }

private:
    bool m_active = false;
};

// What a user sees of a viewer.
struct Shown
{
    std::optional<QString> text; // while the text view is visible
    bool note = false;
    std::optional<QString> error; // the title of the error view
    QString errorSymbol;
};

// Visibility is taken relative to the viewer, so a child hidden inside it counts as absent
// whatever the state of the window. An empty file gives an empty text, which differs from no text
// at all.
Shown shownBy(const TextQuickViewer &viewer)
{
    Shown shown;
    const auto *text = viewer.findChild<QPlainTextEdit *>();
    if (text != nullptr && text->isVisibleTo(&viewer))
        shown.text = text->toPlainText();
    const auto *note = viewer.findChild<QuickViewerNote *>();
    shown.note = note != nullptr && note->isVisibleTo(&viewer);
    const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
    if (unavailable != nullptr && unavailable->isVisibleTo(&viewer)) {
        shown.error = unavailable->title();
        shown.errorSymbol = unavailable->symbol();
    }
    return shown;
}

TEST(TextQuickViewer, ShowsTheStartOfATextFileOrWhyItCannot)
{
    // The first 1,048,576 bytes end in the first byte of "é", which is left out.
    QByteArray lines;
    while (lines.size() < mebibyte - 1)
        lines.append("0123456789abcde\n");
    // The loop stops at 65,536 lines of 16 bytes, which is 1,048,576 bytes. Cutting one leaves
    // 1,048,575, so the first byte of "é" is the last within the limit and its second byte falls
    // outside.
    lines.truncate(mebibyte - 1);
    const QByteArray large = lines + "\xC3\xA9" + QByteArray(mebibyte, 'z');

    const QString notText = u"This file is not text."_s;
    struct Case
    {
        const char *name;
        std::function<void(const TestTree &, const char *)> make;
        Shown expected;
        bool unprivileged = false;
    };
    const auto file = [](QByteArray contents) {
        return [contents](const TestTree &tree, const char *name) { tree.write(name, contents); };
    };
    const Case cases[] = {
        {"large.txt", file(large), {QString::fromLatin1(lines), true, {}, {}}},
        {"markup.txt", file("<b>x</b> *y*"), {u"<b>x</b> *y*"_s, false, {}, {}}},
        {"empty.txt", file({}), {u""_s, false, {}, {}}},
        {"binary.plist",
         file(QByteArray("bplist00\xD1\x01\x02\0\0", 13)),
         {std::nullopt, false, notText, u"doc.text"_s}},
        {"x.txt",
         [](const TestTree &tree, const char *name) {
             // Opening a FIFO for reading normally blocks until a writer comes, and none does
             // here. The viewer has to report it as not text instead of hanging.
             ASSERT_EQ(::mkfifo(tree.path(name).constData(), 0644), 0);
         },
         {std::nullopt, false, notText, u"doc.text"_s}},
        {"notes.txt",
         [](const TestTree &tree, const char *name) { tree.makeDirectory(name); },
         {std::nullopt, false, systemErrorDescription(EISDIR), u"doc.text"_s}},
        {"missing.txt",
         [](const TestTree &, const char *) {},
         {std::nullopt, false, systemErrorDescription(ENOENT), u"doc.text"_s}},
        {"secret.txt",
         [](const TestTree &tree, const char *name) {
             tree.write(name, "secret");
             ASSERT_EQ(::chmod(tree.path(name).constData(), 0600), 0);
         },
         {std::nullopt, false, systemErrorDescription(EACCES), u"doc.text"_s},
         true},
    };

    const TestTree tree({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An ordinary user would own the 0600 file and could read it, so the case means something
        // only when root creates it and then steps down.
        if (c.unprivileged && !Testing::isRoot())
            continue;
        c.make(tree, c.name);
        ReadProbe probe;
        TextQuickViewer viewer(tree.url(c.name), probe.reader());
        viewer.resize(400, 300);
        // Held in an optional so that the file is made as root, only the read runs unprivileged,
        // and root is back before the checks. If an assertion leaves the test early, the
        // destructor restores it.
        std::optional<UnprivilegedScope> unprivileged;
        if (c.unprivileged) {
            unprivileged.emplace();
            ASSERT_TRUE(unprivileged->isActive());
        }
        viewer.show();
        ASSERT_TRUE(probe.waitForFinishedReads(1));
        unprivileged.reset();

        const Shown shown = shownBy(viewer);
        EXPECT_EQ(shown.text, c.expected.text);
        EXPECT_EQ(shown.note, c.expected.note);
        EXPECT_EQ(shown.error, c.expected.error);
        EXPECT_EQ(shown.errorSymbol, c.expected.errorSymbol);
        if (shown.note) {
            EXPECT_EQ(viewer.findChild<QuickViewerNote *>()->text(), u"Showing the first 1 MB."_s);
        }
    }
}

TEST(TextQuickViewer, ReadsOnlyOnceItIsShownAndOnlyOnce)
{
    const TestTree tree({});
    tree.write("a.txt", "a");
    ReadProbe probe;
    TextQuickViewer viewer(tree.url("a.txt"), probe.reader());
    EXPECT_EQ(probe.reads(tree.url("a.txt")), 0);
    viewer.show();
    ASSERT_TRUE(probe.waitForFinishedReads(1));
    viewer.hide();
    viewer.show();
    // No wait is needed: a read is counted while show runs, so a second one would already be in
    // the number.
    EXPECT_EQ(probe.reads(tree.url("a.txt")), 1);
}

TEST(TextQuickViewer, AViewerDestroyedDuringItsReadIsLeftAlone)
{
    const TestTree tree({});
    tree.write("a.txt", "a");
    ReadProbe probe;
    // Must come before show, because a read looks at the flag once, when it starts.
    probe.holdReads();
    auto viewer = std::make_unique<TextQuickViewer>(tree.url("a.txt"), probe.reader());
    viewer->show();
    ASSERT_EQ(probe.reads(tree.url("a.txt")), 1);
    viewer.reset();
    EXPECT_TRUE(probe.stops().front().stop_requested());
    // The worker is still blocked on the semaphore. Without this the read would never finish and
    // the wait below would time out.
    probe.releaseRead();
    // The read ends in a cancellation that reaches no viewer.
    ASSERT_TRUE(probe.waitForFinishedReads(1));
}

TEST(TextQuickViewer, LongLinesAreCutForDisplayAndCopiedWhole)
{
    // The alphabet repeats every 26 letters, which does not divide 4096: after a piece of that
    // length the next starts at "o". A lost, repeated or swapped piece therefore shows up in the
    // copied text.
    QByteArray longLine;
    for (qsizetype index = 0; index < mebibyte; ++index)
        longLine.append(static_cast<char>('a' + index % 26));
    // Holds characters that a text widget tends to turn into plain newlines or spaces: CR LF, a
    // lone CR, a no-break space and the Unicode line and paragraph separators. The literal is
    // split after the hex escapes because "d", "e" and "f" are hex digits and would be read as
    // part of them.
    const QByteArray breaks = "a\r\nb\rc\xC2\xA0"
                              "d\xE2\x80\xA8"
                              "e\xE2\x80\xA9"
                              "f\n" +
                              QByteArray(5000, 'x') + "\n";
    const TestTree tree({});
    tree.write("long.txt", longLine);
    tree.write("breaks.txt", breaks);

    for (const char *name : {"long.txt", "breaks.txt"}) {
        SCOPED_TRACE(name);
        ReadProbe probe;
        TextQuickViewer viewer(tree.url(name), probe.reader());
        viewer.resize(500, 400);
        viewer.show();
        ASSERT_TRUE(probe.waitForFinishedReads(1));
        auto *text = viewer.findChild<QPlainTextEdit *>();
        ASSERT_NE(text, nullptr);
        // The length of a block includes its separator, hence the 1 taken off. The 5,000 "x" must
        // therefore span at least two blocks.
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length() - 1, 4096);
        EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(text->isReadOnly());

        QApplication::setActiveWindow(&viewer);
        // Focus given to the viewer has to end up in the text view, or the keys sent to the window
        // below would not reach it.
        viewer.setFocus();
        ASSERT_TRUE(text->hasFocus());
        // Emptied so that text left by the previous file cannot pass for this copy.
        QApplication::clipboard()->clear();
        QTest::keyClick(viewer.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(viewer.windowHandle(), Qt::Key_C, Qt::ControlModifier);
        // Compared with the file itself, so neither the cuts made for display nor changed line
        // breaks may show up in the copy.
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(tree.read(name)));
    }
}

} // namespace
} // namespace Bifold
