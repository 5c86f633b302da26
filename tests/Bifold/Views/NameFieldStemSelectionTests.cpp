/*
 * Checks that a rename field selects the name without its last extension when it first takes the
 * focus, and only then. A table covers the length calculation alone. The other tests use
 * FieldWindow, where a button holds the focus first, so that moving it to the field is a step the
 * test controls. They look at the selection both at once and after one turn of the event loop.
 */
#include "Bifold/Views/Window/NameFieldStemSelection.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Bifold::Testing {
namespace {

TEST(NameStem, StopsBeforeTheLastDot)
{
    struct Case
    {
        QString name;
        QString stem;
    };
    const Case cases[] = {
        {u"report.final.pdf"_s, u"report.final"_s},
        {u".bashrc"_s, u".bashrc"_s},
        {u"Makefile"_s, u"Makefile"_s},
        {u"notes."_s, u"notes"_s},
        {u"archive.tar.gz"_s, u"archive.tar"_s},
        {u"\U0001F600.txt"_s, u"\U0001F600"_s},
        {u""_s, u""_s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        // The length counts UTF-16 units, as left() does, so the emoji name must give 2 rather
        // than 1. A leading dot starts no extension: ".bashrc" gives 7, its full length.
        EXPECT_EQ(test.name.left(NameFieldStemSelection::stemLength(test.name)), test.stem);
    }
}

// A rename field in a window, with a button that holds the focus first.
struct FieldWindow
{
    explicit FieldWindow(const QString &name)
    {
        auto *layout = new QVBoxLayout(&widget);
        button = new QPushButton(u"Other"_s, &widget);
        field = new QLineEdit(name, &widget);
        layout->addWidget(button);
        layout->addWidget(field);
        new NameFieldStemSelection(field, name);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        button->setFocus();
    }

    // Runs the turn of the event loop after the focus arrived.
    static void nextTurn()
    {
        // A zero timer fires once the event loop runs, and waiting for it lets work that was put
        // off until then take place.
        QTimer turn;
        turn.setSingleShot(true);
        QSignalSpy spy(&turn, &QTimer::timeout);
        turn.start(0);
        EXPECT_TRUE(spy.wait());
    }

    QWidget widget;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
};

TEST(NameFieldStemSelection, SelectsTheStemWhenTheFieldTakesTheFocus)
{
    // Tab focus makes the field select all of its text; the stem wins.
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
        FieldWindow window(u"report.final.pdf"_s);
        window.field->setFocus(reason);
        EXPECT_EQ(window.field->selectedText(), u"report.final"_s);
        FieldWindow::nextTurn();
        EXPECT_EQ(window.field->selectionStart(), 0);
        EXPECT_EQ(window.field->selectedText(), u"report.final"_s);
    }
}

TEST(NameFieldStemSelection, KeepsWhatTheUserDoesAndActsOnce)
{
    FieldWindow window(u"archive.tar.gz"_s);
    window.field->setFocus(Qt::TabFocusReason);
    // The key arrives before the next turn, so a selection applied late would undo what the user
    // did.
    QTest::keyClick(window.widget.windowHandle(), Qt::Key_End);
    FieldWindow::nextTurn();
    EXPECT_FALSE(window.field->hasSelectedText());
    // All of "archive.tar.gz" is 14 characters long, so the cursor is at the end.
    EXPECT_EQ(window.field->cursorPosition(), 14);

    // Focus that comes back later leaves the field to its own handling.
    window.button->setFocus();
    window.field->setFocus(Qt::OtherFocusReason);
    FieldWindow::nextTurn();
    EXPECT_FALSE(window.field->hasSelectedText());
}

TEST(NameFieldStemSelection, StaysWithinAShorterText)
{
    FieldWindow window(u"report.final.pdf"_s);
    // The stem of the original name has 12 characters but the field now holds 3, so the selection
    // must stop at the end of the text.
    window.field->setText(u"rep"_s);
    window.field->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(window.field->selectedText(), u"rep"_s);
    FieldWindow::nextTurn();
    EXPECT_EQ(window.field->selectedText(), u"rep"_s);
}

} // namespace
} // namespace Bifold::Testing
