#include "Bifold/Views/Window/VarnelKeyMonitor.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace Bifold {

namespace {

using Key = VarnelKeyMonitor::Key;

// The modifiers whose combination a row of the key table names. Keypad and Caps Lock are not
// among them; AltGr rules a press out before the table is read.
constexpr Qt::KeyboardModifiers chordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

enum class Letter { a, i, f, q, o };

// The letter keys of the table by their place on the keyboard: X and Wayland report xkb
// keycodes, which name the physical key whatever the layout prints on it. Without a scan code
// (a synthesized event) the key itself is read.
std::optional<Letter> letterOf(const QKeyEvent &event)
{
    if (event.nativeScanCode() != 0) {
        switch (event.nativeScanCode()) {
        case 38:
            return Letter::a;
        case 31:
            return Letter::i;
        case 41:
            return Letter::f;
        case 24:
            return Letter::q;
        case 32:
            return Letter::o;
        default:
            return std::nullopt;
        }
    }
    switch (event.key()) {
    case Qt::Key_A:
        return Letter::a;
    case Qt::Key_I:
        return Letter::i;
    case Qt::Key_F:
        return Letter::f;
    case Qt::Key_Q:
        return Letter::q;
    case Qt::Key_O:
        return Letter::o;
    default:
        return std::nullopt;
    }
}

void assertMainThread()
{
    Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(),
               "VarnelKeyMonitor", "key events are handled on the main thread only");
}

} // namespace

VarnelKeyMonitor::VarnelKeyMonitor(QWidget *host, KeyHandler onKey, ShiftHandler onShiftHeld)
    : QObject(host)
    , m_host(host)
    , m_onKey(std::move(onKey))
    , m_onShiftHeld(std::move(onShiftHeld))
{
    Q_ASSERT_X(host != nullptr, "VarnelKeyMonitor", "the monitor needs a host widget");
    // The application's filter, not the window's: the window handle is made and remade with
    // the native window, while the filter must see the press before any widget does.
    QCoreApplication::instance()->installEventFilter(this);
}

VarnelKeyMonitor::~VarnelKeyMonitor()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<Key> VarnelKeyMonitor::keyFor(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers.testFlag(Qt::GroupSwitchModifier))
        return std::nullopt;
    const Qt::KeyboardModifiers held = modifiers & chordModifiers;
    const bool shiftFree = (held & commandModifiers) == 0;
    const bool onKeypad = modifiers.testFlag(Qt::KeypadModifier);
    const auto when = [](bool matches, Key key) -> std::optional<Key> {
        return matches ? std::optional(key) : std::nullopt;
    };

    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return when(shiftFree, Key::tab);
    case Qt::Key_Backspace:
        return when(shiftFree, Key::backspace);
    case Qt::Key_Space:
        return when(shiftFree, Key::space);
    case Qt::Key_Insert:
        return when(shiftFree, Key::insert);
    case Qt::Key_Escape:
        return when(shiftFree, Key::escape);
    // The main keyboard's * + - are the same keys without the keypad flag.
    case Qt::Key_Asterisk:
        return when(onKeypad && shiftFree, Key::invertSelection);
    case Qt::Key_Plus:
        return when(onKeypad && shiftFree, Key::selectMask);
    case Qt::Key_Minus:
        return when(onKeypad && shiftFree, Key::unselectMask);
    case Qt::Key_F4:
        return when(held == Qt::ShiftModifier, Key::newFile);
    case Qt::Key_F6:
        return when(held == Qt::ShiftModifier, Key::rename);
    case Qt::Key_F7:
        return when(held == Qt::ShiftModifier, Key::moveToNewFolder);
    case Qt::Key_F1:
        return when(held == Qt::ControlModifier, Key::sameFolderLeft);
    case Qt::Key_F2:
        return when(held == Qt::ControlModifier, Key::sameFolderRight);
    default:
        break;
    }

    const std::optional<Letter> letter = letterOf(event);
    if (!letter)
        return std::nullopt;
    const bool control = held == Qt::ControlModifier;
    const bool controlShift = held == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (*letter) {
    case Letter::a:
        if (control)
            return Key::selectAll;
        return when(controlShift, Key::unselectAll);
    case Letter::i:
        return when(controlShift, Key::invertSelection);
    case Letter::f:
        return when(control, Key::search);
    case Letter::q:
        return when(control, Key::quickView);
    case Letter::o:
        return when(controlShift, Key::spotlight);
    }
    return std::nullopt;
}

bool VarnelKeyMonitor::isDelivered(Key key, Focus focus)
{
    if (key == Key::spotlight)
        return true;
    if (focus == Focus::textField)
        return false;
    switch (key) {
    case Key::tab:
    case Key::backspace:
    case Key::search:
    case Key::sameFolderLeft:
    case Key::sameFolderRight:
    case Key::escape:
        return true;
    default:
        return focus == Focus::table;
    }
}

VarnelKeyMonitor::Focus VarnelKeyMonitor::focusOf(const QWidget *focusWidget)
{
    if (qobject_cast<const QLineEdit *>(focusWidget) != nullptr ||
        qobject_cast<const QAbstractSpinBox *>(focusWidget) != nullptr ||
        qobject_cast<const QTextEdit *>(focusWidget) != nullptr ||
        qobject_cast<const QPlainTextEdit *>(focusWidget) != nullptr)
        return Focus::textField;
    if (qobject_cast<const QAbstractItemView *>(focusWidget) != nullptr)
        return Focus::table;
    return Focus::other;
}

bool VarnelKeyMonitor::isOwnWindowHandle(const QObject *object) const
{
    if (m_host == nullptr)
        return false;
    const QWindow *handle = m_host->window()->windowHandle();
    return handle != nullptr && object == handle;
}

bool VarnelKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(watched, static_cast<const QKeyEvent &>(*event));
    case QEvent::KeyRelease:
        if (static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Shift &&
            isOwnWindowHandle(watched)) {
            assertMainThread();
            m_onShiftHeld(false);
        }
        return false;
    case QEvent::WindowActivate:
        if (m_host != nullptr && watched == m_host->window()) {
            assertMainThread();
            m_onShiftHeld(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
        }
        return false;
    case QEvent::WindowDeactivate:
        if (m_host != nullptr && watched == m_host->window()) {
            assertMainThread();
            m_onShiftHeld(false);
        }
        return false;
    default:
        return false;
    }
}

bool VarnelKeyMonitor::keyPressed(const QObject *receiver, const QKeyEvent &event)
{
    // Shift is tracked apart from the table: it is no window key and is never swallowed.
    if (event.key() == Qt::Key_Shift) {
        if (isOwnWindowHandle(receiver)) {
            assertMainThread();
            m_onShiftHeld(true);
        }
        return false;
    }
    // The table comes first, so that the many presses of other keys cost one lookup.
    const std::optional<Key> key = keyFor(event);
    if (!key || !isOwnWindowHandle(receiver))
        return false;
    assertMainThread();
    if (!isDelivered(*key, focusOf(m_host->window()->focusWidget())))
        return false;
    return m_onKey(*key);
}

} // namespace Bifold
