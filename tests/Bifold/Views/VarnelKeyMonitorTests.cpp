#include "Bifold/Views/Window/VarnelKeyMonitor.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold::Testing {
namespace {

using Key = VarnelKeyMonitor::Key;

// Counts the key presses a widget itself receives.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

// A stand-in for a main window: a text field, a table, a button and the window's monitor, which
// records every key it delivers and answers `answer`.
struct TestWindow
{
    TestWindow()
    {
        auto *layout = new QVBoxLayout(&widget);
        field = new QLineEdit(&widget);
        table = new QTableView(&widget);
        model.setRowCount(3);
        model.setColumnCount(1);
        table->setModel(&model);
        // As a panel's table: it edits nothing, so no editor takes the focus from it.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        button = new QPushButton(u"Button"_qs, &widget);
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(table);
        layout->addWidget(button);
        monitor = new VarnelKeyMonitor(
            &widget,
            [this](Key key) {
                delivered.append(key);
                return answer;
            },
            [this](bool held) { shiftReports.append(held); });
        tableKeys = new PressCounter(table);
        windowKeys = new PressCounter(&widget);
        widget.resize(400, 300);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }

    [[nodiscard]] QWindow *window() const { return widget.windowHandle(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window(), key, modifiers);
    }

    // Declared first, so that they outlive the window, whose teardown still reports Shift.
    QList<Key> delivered;
    QList<bool> shiftReports;
    bool answer = true;
    QStandardItemModel model;
    QWidget widget;
    QLineEdit *field = nullptr;
    QTableView *table = nullptr;
    QPushButton *button = nullptr;
    VarnelKeyMonitor *monitor = nullptr;
    PressCounter *tableKeys = nullptr;
    PressCounter *windowKeys = nullptr;
};

TEST(VarnelKeyMonitor, DeliversEachPressOnceAndItsAnswerDecides)
{
    TestWindow window;
    window.table->setFocus();

    // Swallowed: the table never sees it.
    window.press(Qt::Key_Space);
    EXPECT_EQ(window.delivered, QList{Key::space});
    EXPECT_TRUE(window.tableKeys->keys.isEmpty());

    // Passed on: the table gets the press, the monitor does not see it again.
    window.answer = false;
    window.delivered.clear();
    window.press(Qt::Key_Space);
    EXPECT_EQ(window.delivered, QList{Key::space});
    EXPECT_EQ(window.tableKeys->keys, QList<int>{Qt::Key_Space});

    // An Escape that the table ignores climbs to the top widget, and is still delivered once.
    window.delivered.clear();
    window.press(Qt::Key_Escape);
    EXPECT_EQ(window.delivered, QList{Key::escape});
    EXPECT_TRUE(window.windowKeys->keys.contains(Qt::Key_Escape));

    // Keys outside the table go untouched to the focused widget.
    window.delivered.clear();
    window.press(Qt::Key_Down);
    EXPECT_TRUE(window.delivered.isEmpty());
    EXPECT_TRUE(window.tableKeys->keys.contains(Qt::Key_Down));
}

TEST(VarnelKeyMonitor, LeavesTextFieldsTheirKeysButTheLauncherKey)
{
    TestWindow window;
    window.field->setFocus();
    window.press(Qt::Key_X);
    window.press(Qt::Key_Space);
    window.press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.field->text(), u"x "_qs);
    EXPECT_EQ(window.field->selectedText(), u"x "_qs);
    window.press(Qt::Key_Escape);
    window.press(Qt::Key_F, Qt::ControlModifier);
    window.press(Qt::Key_Tab);
    EXPECT_TRUE(window.delivered.isEmpty());
    EXPECT_NE(window.widget.focusWidget(), window.field);
    window.field->setFocus();

    window.press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.delivered, QList{Key::spotlight});
}

TEST(VarnelKeyMonitor, WithoutATableDeliversOnlyTheWindowWideKeys)
{
    TestWindow window;
    struct Press
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press passing[] = {{Qt::Key_Space, {}},
                             {Qt::Key_Insert, {}},
                             {Qt::Key_A, Qt::ControlModifier},
                             {Qt::Key_Plus, Qt::KeypadModifier},
                             {Qt::Key_F6, Qt::ShiftModifier},
                             {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier},
                             {Qt::Key_Q, Qt::ControlModifier}};
    const Press delivered[] = {{Qt::Key_Tab, {}},
                               {Qt::Key_Backspace, {}},
                               {Qt::Key_F, Qt::ControlModifier},
                               {Qt::Key_F1, Qt::ControlModifier},
                               {Qt::Key_F2, Qt::ControlModifier},
                               {Qt::Key_Escape, {}}};
    const QList<Key> expected{
        Key::tab,   Key::backspace, Key::search, Key::sameFolderLeft, Key::sameFolderRight,
        Key::escape};

    // A button holds the focus, then nothing does.
    for (const bool onButton : {true, false}) {
        SCOPED_TRACE(onButton ? "button" : "no focus");
        if (onButton)
            window.button->setFocus();
        else
            window.button->clearFocus();
        ASSERT_EQ(window.widget.focusWidget() == window.button, onButton);
        window.delivered.clear();
        for (const Press &press : passing)
            window.press(press.key, press.modifiers);
        EXPECT_TRUE(window.delivered.isEmpty());
        for (const Press &press : delivered)
            window.press(press.key, press.modifiers);
        EXPECT_EQ(window.delivered, expected);
    }
}

TEST(VarnelKeyMonitor, LeavesOtherWindowsAlone)
{
    TestWindow window;
    TestWindow second;
    second.table->setFocus();

    // A dialog of the first window is a window of its own.
    QDialog dialog(&window.widget);
    auto *dialogTable = new QTableView(&dialog);
    dialogTable->setModel(&window.model);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialogTable->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.delivered.isEmpty());
    EXPECT_TRUE(second.delivered.isEmpty());
    dialog.hide();

    second.press(Qt::Key_Space);
    second.press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.delivered.isEmpty());
    EXPECT_EQ(second.delivered, (QList{Key::space, Key::spotlight}));
}

TEST(VarnelKeyMonitor, DeliversEveryAutoRepeat)
{
    TestWindow window;
    window.table->setFocus();
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_qs, repeat > 0);
        QCoreApplication::sendEvent(window.window(), &press);
    }
    EXPECT_EQ(window.delivered, (QList{Key::space, Key::space, Key::space}));
    EXPECT_TRUE(window.tableKeys->keys.isEmpty());
}

TEST(VarnelKeyMonitor, ReportsShiftWhileHeldInTheActiveWindow)
{
    TestWindow window;
    window.table->setFocus();
    // Becoming active reported the keyboard's state of that moment.
    EXPECT_EQ(window.shiftReports.size(), 1);

    QTest::keyPress(window.window(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(window.shiftReports.last(), true);
    QTest::keyRelease(window.window(), Qt::Key_Shift);
    EXPECT_EQ(window.shiftReports.last(), false);

    // Leaving the window while Shift is held reports false at once; coming back reports the
    // keyboard's state without a new key event.
    QTest::keyPress(window.window(), Qt::Key_Shift, Qt::ShiftModifier);
    window.shiftReports.clear();
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(window.shiftReports, QList{false});
    // Shift in another window is not this window's.
    QTest::keyRelease(other.windowHandle(), Qt::Key_Shift);
    QTest::keyPress(other.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(window.shiftReports, QList{false});
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    EXPECT_EQ(window.shiftReports, (QList{false, true}));
    QTest::keyRelease(window.window(), Qt::Key_Shift);
    EXPECT_EQ(window.shiftReports.last(), false);
}

} // namespace
} // namespace Bifold::Testing
