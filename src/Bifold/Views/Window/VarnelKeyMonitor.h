#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace Bifold {

// Turns the key presses of one main window into window keys and hands them to the window.
//
// It watches the whole application but acts only on a key press whose receiver is its host's
// own QWindow: the first delivery of the press, before any widget sees it. A press in a sheet,
// a dialog or another main window has a QWindow of its own and is never touched. Keys outside
// the key table pass untouched; a key in the table reaches onKey when the window's focus allows
// it (see isDelivered()), and onKey's answer decides: true swallows the press, false lets it go
// on to the focused widget as if nothing had watched it. Auto-repeated presses are delivered
// like any other.
//
// onShiftHeld reports whether Shift is held in this window: true after a Shift press in it,
// false after the release, false when the window stops being active, and the keyboard's state
// of that moment when it becomes active again. Main thread only.
class VarnelKeyMonitor final : public QObject
{
    Q_OBJECT

public:
    enum class Key {
        tab,
        backspace,
        space,
        insert,
        selectAll,
        unselectAll,
        invertSelection,
        selectMask,
        unselectMask,
        rename,
        newFile,
        moveToNewFolder,
        search,
        sameFolderLeft,
        sameFolderRight,
        quickView,
        escape,
        spotlight
    };

    // What holds the keyboard focus of the window.
    enum class Focus {
        // A text field or text view, read-only ones too.
        textField,
        // A table or list (a panel's table).
        table,
        // A button, another widget, or nothing.
        other
    };

    using KeyHandler = std::function<bool(Key)>;
    using ShiftHandler = std::function<void(bool)>;

    // Watches the window of host (any widget inside it) for as long as host lives; the monitor
    // is a child of host. A dying window still deactivates, which reports Shift as released: an
    // owner whose handlers reach into itself destroys the monitor first.
    VarnelKeyMonitor(QWidget *host, KeyHandler onKey, ShiftHandler onShiftHeld);
    ~VarnelKeyMonitor() override;

    VarnelKeyMonitor(const VarnelKeyMonitor &) = delete;
    VarnelKeyMonitor &operator=(const VarnelKeyMonitor &) = delete;

    // The window key of a press, by the key table; none for a key that is no window key.
    // Letters are told by their physical key when the event carries a scan code (so the active
    // keyboard layout and Caps Lock change nothing), else by key(); the keypad rows need the
    // keypad flag, which the other rows ignore. Meta and AltGr rule out every key.
    [[nodiscard]] static std::optional<Key> keyFor(const QKeyEvent &event);

    // Whether a window key goes to the window while focus holds the keyboard: the launcher key
    // always; nothing else while a text field is edited; Tab, Backspace, search, the two
    // same-folder keys and Escape also without a table; every other key only in a table.
    [[nodiscard]] static bool isDelivered(Key key, Focus focus);

    // The kind of a focus widget; nullptr is other.
    [[nodiscard]] static Focus focusOf(const QWidget *focusWidget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool isOwnWindowHandle(const QObject *object) const;
    bool keyPressed(const QObject *receiver, const QKeyEvent &event);

    QPointer<QWidget> m_host;
    KeyHandler m_onKey;
    ShiftHandler m_onShiftHeld;
};

} // namespace Bifold
