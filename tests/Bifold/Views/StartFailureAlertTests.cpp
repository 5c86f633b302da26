/*
 * Checks the alert for a failed start on both its outlets: the line on standard error, caught in a
 * file of a temporary tree, and the message box. The box is then closed by a key from inside the
 * event loop, whose return value is the exit status.
 */
#include "Bifold/Views/Window/StartFailureAlert.h"

#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace Bifold {
namespace {

// Sends the standard error output into a file while it lives.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(QByteArray path)
        : m_path(std::move(path))
    {
        // Text still buffered belongs to the old target, so it is flushed before the descriptor is
        // swapped.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        std::FILE *file = std::fopen(m_path.constData(), "w");
        if (file == nullptr) {
            ADD_FAILURE() << "cannot write " << m_path.constData();
            return;
        }
        ::dup2(::fileno(file), STDERR_FILENO);
        // Descriptor 2 is now a duplicate that keeps the file open, so the stream itself can be
        // closed.
        std::fclose(file);
    }
    ~StandardErrorCapture() { restore(); }

    // Puts standard error back and returns what was caught. A second call, such as the
    // destructor's, finds m_saved at -1 and only reads the file.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        return Testing::readFile(m_path);
    }

private:
    QByteArray m_path;
    int m_saved = -1;
};

TEST(StartFailureAlert, PrintsTheErrorShowsItAsPlainTextAndEndsWithStatusOneWhenClosed)
{
    const Testing::TestTree tree({});
    const QString error = QStringLiteral("the database /x/<b>y</b>.db could not be opened: no");
    StandardErrorCapture capture(tree.path("stderr"));
    const QPointer<QMessageBox> alert = showStartFailure(error);
    // Qt's offscreen platform may add notes of its own after the line.
    EXPECT_TRUE(capture.restore().startsWith("bifold: " + error.toUtf8() + '\n'));

    ASSERT_FALSE(alert.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->icon(), QMessageBox::Critical);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Bifold could not start"));
    EXPECT_EQ(alert->text(), QStringLiteral("Bifold could not start"));
    EXPECT_EQ(alert->informativeText(), error);
    // The error holds <b> tags, which rich text would swallow; as plain text they stay readable.
    for (const QLabel *label : alert->findChildren<QLabel *>()) {
        if (label->text() == error)
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // Queued before exec() and run by it, as the Return key must close the box while the loop that
    // it ends is running.
    QTimer::singleShot(0, alert, [&alert] {
        alert->activateWindow();
        QTest::keyClick(alert->windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(QApplication::exec(), 1);
    EXPECT_TRUE(alert.isNull() || !alert->isVisible());
}

} // namespace
} // namespace Bifold
