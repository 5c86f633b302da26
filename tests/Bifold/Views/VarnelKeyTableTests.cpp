/*
 * Checks the monitor's two pure decisions without any window: which Key a press stands for, and
 * whether that Key is delivered for a given focus. The first is a table of hand-built key events,
 * each run through keyFor, where nullopt means that the press is none of the monitor's keys. The
 * second goes through the keys in groups that share the same answers for a table, a text field and
 * anything else. Scan codes decide letters when an event has one, so the same key() can give
 * different results.
 */
#include "Bifold/Views/Window/VarnelKeyMonitor.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>

namespace Bifold::Testing {
namespace {

using Key = VarnelKeyMonitor::Key;

// Short names that keep each row of the table on one line.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers meta = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
// Blocks a shortcut like Alt and Meta do: with Ctrl+A it gives no key.
constexpr Qt::KeyboardModifiers altGr = Qt::GroupSwitchModifier;

// One press and the key it has to give.
struct Case
{
    // Appears only in the trace of a failed row.
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // nullopt means that the press must not be taken, which is as much a part of the table as the
    // hits are.
    std::optional<Key> expected;
    // 0 stands for an event without a scan code, so rows that leave it out are decided by key()
    // alone.
    quint32 scanCode = 0;
};

// Builds the event with Qt's constructor for native codes, the one that accepts a scan code. The
// native virtual key and native modifiers stay 0 and no text is given, so a result can come only
// from the key, the modifiers and the scan code.
std::optional<Key> keyFor(const Case &test)
{
    const QKeyEvent event(QEvent::KeyPress, test.key, test.modifiers, test.scanCode, 0, 0);
    return VarnelKeyMonitor::keyFor(event);
}

TEST(VarnelKeyTable, MapsEachRowAndNothingElse)
{
    // Most keys come with near misses, the same key with one modifier more or less, so a check
    // that is too loose fails as well. The rows with a scan code at the end show who wins:
    // Qt::Key_Q with code 38 gives selectAll, not quickView, and Qt::Key_A with code 56 gives
    // nothing, so there is no falling back to key(). Keys that are not letters still go by key():
    // the keypad * with code 63 inverts the selection.
    const Case cases[] = {
        // Shift is free for these, the keypad flag ignored.
        {"Tab", Qt::Key_Tab, none, Key::tab},
        {"Shift+Tab arrives as Backtab", Qt::Key_Backtab, shift, Key::tab},
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, std::nullopt},
        {"Alt+Tab", Qt::Key_Tab, alt, std::nullopt},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrl | shift, std::nullopt},
        {"Backspace", Qt::Key_Backspace, none, Key::backspace},
        {"Shift+Backspace", Qt::Key_Backspace, shift, Key::backspace},
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, std::nullopt},
        {"Space", Qt::Key_Space, none, Key::space},
        {"Shift+Space", Qt::Key_Space, shift, Key::space},
        {"Meta+Space", Qt::Key_Space, meta, std::nullopt},
        {"Insert", Qt::Key_Insert, none, Key::insert},
        {"keypad Insert", Qt::Key_Insert, keypad, Key::insert},
        {"Escape", Qt::Key_Escape, none, Key::escape},
        {"Shift+Escape", Qt::Key_Escape, shift, Key::escape},
        {"Alt+Escape", Qt::Key_Escape, alt, std::nullopt},
        // A.
        {"Ctrl+A", Qt::Key_A, ctrl, Key::selectAll},
        {"Ctrl+Shift+A", Qt::Key_A, ctrl | shift, Key::unselectAll},
        {"plain A", Qt::Key_A, none, std::nullopt},
        {"Ctrl+Alt+A", Qt::Key_A, ctrl | alt, std::nullopt},
        {"Meta+Ctrl+A", Qt::Key_A, meta | ctrl, std::nullopt},
        {"AltGr+Ctrl+A", Qt::Key_A, altGr | ctrl, std::nullopt},
        // Invert: keypad * or Ctrl+Shift+I.
        {"keypad *", Qt::Key_Asterisk, keypad, Key::invertSelection},
        {"main keyboard *", Qt::Key_Asterisk, shift, std::nullopt},
        {"Ctrl+keypad *", Qt::Key_Asterisk, keypad | ctrl, std::nullopt},
        {"Ctrl+Shift+I", Qt::Key_I, ctrl | shift, Key::invertSelection},
        {"Ctrl+I", Qt::Key_I, ctrl, std::nullopt},
        // Masks.
        {"keypad +", Qt::Key_Plus, keypad, Key::selectMask},
        {"main keyboard +", Qt::Key_Plus, shift, std::nullopt},
        {"keypad -", Qt::Key_Minus, keypad, Key::unselectMask},
        {"main keyboard -", Qt::Key_Minus, none, std::nullopt},
        // Shifted function keys; the plain ones are the function-key bar's shortcuts.
        {"Shift+F6", Qt::Key_F6, shift, Key::rename},
        {"Shift+F4", Qt::Key_F4, shift, Key::newFile},
        {"Shift+F7", Qt::Key_F7, shift, Key::moveToNewFolder},
        {"plain F4", Qt::Key_F4, none, std::nullopt},
        {"plain F6", Qt::Key_F6, none, std::nullopt},
        {"plain F7", Qt::Key_F7, none, std::nullopt},
        {"Ctrl+Shift+F6", Qt::Key_F6, ctrl | shift, std::nullopt},
        {"plain F5", Qt::Key_F5, none, std::nullopt},
        // Exactly Ctrl.
        {"Ctrl+F", Qt::Key_F, ctrl, Key::search},
        {"Ctrl+Shift+F", Qt::Key_F, ctrl | shift, std::nullopt},
        {"Ctrl+F1", Qt::Key_F1, ctrl, Key::sameFolderLeft},
        {"Ctrl+F2", Qt::Key_F2, ctrl, Key::sameFolderRight},
        {"Ctrl+Shift+F1", Qt::Key_F1, ctrl | shift, std::nullopt},
        {"plain F1", Qt::Key_F1, none, std::nullopt},
        {"Ctrl+Q", Qt::Key_Q, ctrl, Key::quickView},
        {"Ctrl+Alt+Q", Qt::Key_Q, ctrl | alt, std::nullopt},
        {"Ctrl+Shift+O", Qt::Key_O, ctrl | shift, Key::spotlight},
        {"Ctrl+O", Qt::Key_O, ctrl, std::nullopt},
        // Letters by physical key when the event carries a scan code, whatever key() says.
        {"Ctrl+A as X sends it", Qt::Key_A, ctrl, Key::selectAll, 38},
        {"keypad * as X sends it", Qt::Key_Asterisk, keypad, Key::invertSelection, 63},
        {"Ctrl on the A key of another layout", Qt::Key_Q, ctrl, Key::selectAll, 38},
        {"Ctrl on the Q key of another layout", Qt::Key_A, ctrl, Key::quickView, 24},
        {"Ctrl+Shift on the I key", Qt::Key_I, ctrl | shift, Key::invertSelection, 31},
        {"Ctrl on the F key", Qt::Key_F, ctrl, Key::search, 41},
        {"Ctrl+Shift on the O key", Qt::Key_O, ctrl | shift, Key::spotlight, 32},
        {"Ctrl on a key that is no table letter", Qt::Key_A, ctrl, std::nullopt, 56},
    };
    for (const Case &test : cases) {
        // Names the row in a failure, as the expectation below is the same line for all of them.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(keyFor(test), test.expected);
    }
}

TEST(VarnelKeyTable, CapsLockChangesNothing)
{
    // Caps Lock only changes the text of a press, which the table never reads.
    const QKeyEvent lower(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, u"a"_qs);
    // Neither event has a scan code, so both are decided by key(), which is Qt::Key_A for either
    // text.
    const QKeyEvent upper(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, u"A"_qs);
    EXPECT_EQ(VarnelKeyMonitor::keyFor(lower), Key::selectAll);
    EXPECT_EQ(VarnelKeyMonitor::keyFor(upper), Key::selectAll);
}

// The mapping is not involved here: isDelivered gets a key that is already known and decides by
// the focus alone. A new Key has to be added to one of the groups below to be covered.
TEST(VarnelKeyTable, DeliversByWhatHoldsTheFocus)
{
    using Focus = VarnelKeyMonitor::Focus;
    // Keys that make sense for the window as a whole, so a focused button or no focus at all does
    // not hold them back.
    const Key alsoWithoutTable[] = {
        Key::tab,   Key::backspace, Key::search, Key::sameFolderLeft, Key::sameFolderRight,
        Key::escape};
    // Keys that need a table in focus. With the focus on a button, for example, Space has to stay
    // with the button to press it.
    const Key onlyInTable[] = {Key::space,           Key::insert,          Key::selectAll,
                               Key::unselectAll,     Key::invertSelection, Key::selectMask,
                               Key::unselectMask,    Key::rename,          Key::newFile,
                               Key::moveToNewFolder, Key::quickView};
    // A text field keeps even these: Tab, Backspace and Escape have their own use there.
    for (const Key key : alsoWithoutTable) {
        // The enum is traced as its number, since a scoped enum does not convert to text or to an
        // integer by itself.
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_TRUE(VarnelKeyMonitor::isDelivered(key, Focus::table));
        EXPECT_TRUE(VarnelKeyMonitor::isDelivered(key, Focus::other));
        EXPECT_FALSE(VarnelKeyMonitor::isDelivered(key, Focus::textField));
    }
    for (const Key key : onlyInTable) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_TRUE(VarnelKeyMonitor::isDelivered(key, Focus::table));
        EXPECT_FALSE(VarnelKeyMonitor::isDelivered(key, Focus::other));
        EXPECT_FALSE(VarnelKeyMonitor::isDelivered(key, Focus::textField));
    }
    // The launcher key is in neither group, as it is the one checked to be delivered from a text
    // field too.
    for (const Focus focus : {Focus::table, Focus::other, Focus::textField})
        EXPECT_TRUE(VarnelKeyMonitor::isDelivered(Key::spotlight, focus));
}

} // namespace
} // namespace Bifold::Testing
