/*
 * Drives the dialog that openApplicationChooser returns with key presses, and checks how it is set
 * up and what it reports. The fixture keeps a shown parent window, and its open() hands the
 * chooser a callback that stores the answer in m_chosen. A test then presses keys and reads that
 * field: still empty after Escape, holding the entry's URL after Return.
 */
#include "Bifold/Views/Window/ApplicationChooser.h"

#include "TestSupport/TestTree.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace Bifold {
namespace {

class ApplicationChooserTest : public testing::Test
{
protected:
    ApplicationChooserTest()
    {
        m_window.resize(600, 400);
        m_window.show();
    }

    // Opens the chooser and waits until it can take keys.
    QFileDialog *open()
    {
        QFileDialog *dialog = openApplicationChooser(
            &m_window, [this](FileURL application) { m_chosen = application; });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    }

    QWidget m_window;
    // Starts empty and is filled by the callback alone, which tells a cancelled dialog from one
    // that gave a URL.
    std::optional<FileURL> m_chosen;
};

TEST_F(ApplicationChooserTest, IsAWindowModalQtDialogForOneDesktopEntry)
{
    QFileDialog *dialog = open();
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Application"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.desktop")});
    // The start folder is checked just where the system has it; elsewhere the test leaves it open.
    if (QFileInfo(QStringLiteral("/usr/share/applications")).isDir())
        EXPECT_EQ(dialog->directory().absolutePath(), QStringLiteral("/usr/share/applications"));
}

TEST_F(ApplicationChooserTest, AcceptingGivesTheChosenEntryAndCancellingNothing)
{
    const Testing::TestTree tree({});
    tree.write("editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n");

    // A QPointer turns null if the dialog deletes itself on closing, so the later look at it
    // cannot touch freed memory.
    QPointer<QFileDialog> dialog = open();
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(m_chosen.has_value());
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());

    dialog = open();
    const QString path = QString::fromUtf8(tree.path("editor.desktop"));
    // Typed one Latin-1 byte at a time, so a character outside that set would be lost; the check
    // of the name field stops the test then.
    for (const char character : path.toLatin1())
        QTest::keyClick(dialog->windowHandle(), character);
    ASSERT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), path);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(m_chosen.has_value());
    EXPECT_EQ(*m_chosen, tree.url("editor.desktop"));
}

} // namespace
} // namespace Bifold
