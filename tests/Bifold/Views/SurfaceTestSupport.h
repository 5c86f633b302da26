#pragma once

#include "Bifold/ViewModel/WindowTestSupport.h"
#include "Bifold/Views/Sheets/SheetBinder.h"
#include "Bifold/Views/Sheets/WindowSurfaces.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

namespace Bifold::Testing {

// A plain window with every surface of the window model bound to it, the way the main window
// binds them. The System Settings page is recorded instead of opened.
class SurfaceTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_openedURLs.clear();
        m_host = std::make_unique<QWidget>();
        m_host->resize(1000, 700);
        m_surfaces = new WindowSurfaces(
            *m_window, m_host.get(),
            {.renameField = {}, .openURL = [this](const QUrl &url) { m_openedURLs.append(url); }});
        m_host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void TearDown() override
    {
        m_host.reset();
        m_window.reset();
    }

    // The one visible dialog of type T anywhere in the window, or nullptr.
    template <typename T> [[nodiscard]] T *shown() const
    {
        T *found = nullptr;
        for (T *dialog : m_host->findChildren<T *>()) {
            if (!dialog->isVisible())
                continue;
            EXPECT_EQ(found, nullptr) << "more than one is shown";
            found = dialog;
        }
        return found;
    }

    // Lets what was closed go away.
    static void deleteClosed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The texts of a box's buttons, sorted: where each goes is the platform's layout by role.
    [[nodiscard]] static QStringList buttonTexts(const QMessageBox &box)
    {
        QStringList texts;
        for (const QAbstractButton *button : box.buttons())
            texts.append(button->text());
        texts.sort();
        return texts;
    }

    [[nodiscard]] static QAbstractButton *button(const QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *button : box.buttons()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Every label showing text is plain text without links.
    static void expectPlainLabels(const QWidget &widget)
    {
        for (const QLabel *label : widget.findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            EXPECT_FALSE(label->openExternalLinks()) << label->text().toStdString();
            EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        }
    }

    std::unique_ptr<QWidget> m_host;
    WindowSurfaces *m_surfaces = nullptr;
    QList<QUrl> m_openedURLs;
};

} // namespace Bifold::Testing
