#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QShortcut;
class QToolButton;

namespace Bifold {

class PlainTextLabel;
class VarnelViewModel;

// The strip under the two panels: the buttons F3 View, F4 Edit, F5 Copy, F6 Move, F7 New Folder
// and F8 Delete and, above them, the status line of the running file operation. While Shift is
// held F4, F6 and F7 read "F4 New File", "F6 Rename" and "F7 Move to New Folder", with the
// flags and actions of those forms.
//
// Plain F3 to F8 are shortcuts of the window: each calls what its button does now, and nothing
// while the button is disabled. The shortcuts never change with Shift (Shift+F4, F6 and F7 are
// window keys, not these shortcuts); only a click with Shift held runs a shifted action. No
// button takes the keyboard focus, so a click leaves it in the panel.
class FunctionKeyBar final : public QWidget
{
    Q_OBJECT

public:
    struct Flags
    {
        bool canView = false;
        bool canEdit = false;
        bool canCopy = false;
        bool canMove = false;
        bool canDelete = false;
        bool canCreateFolder = false;
        bool canCreateFile = false;
        bool canRename = false;
        bool canMoveToNewFolder = false;

        friend bool operator==(const Flags &, const Flags &) = default;
    };

    // Called on the main thread when a button is clicked or its shortcut pressed.
    struct Actions
    {
        std::function<void()> viewButtonTapped;
        std::function<void()> editButtonTapped;
        std::function<void()> newFileButtonTapped;
        std::function<void()> copyButtonTapped;
        std::function<void()> moveButtonTapped;
        std::function<void()> renameButtonTapped;
        std::function<void()> deleteButtonTapped;
        std::function<void()> newFolderButtonTapped;
        std::function<void()> moveToNewFolderButtonTapped;
    };

    // What one button shows and does in the form in use.
    struct Button
    {
        QString title;
        bool isEnabled = false;
        std::function<void()> Actions::*action = nullptr;
    };

    static constexpr int buttonCount = 6;

    // The six buttons, left to right, with or without Shift held.
    [[nodiscard]] static std::array<Button, buttonCount> buttons(bool isShiftHeld,
                                                                 const Flags &flags);
    // The bar's flags from a window model: Edit follows View, New File follows New Folder and
    // Move follows Copy.
    [[nodiscard]] static Flags flagsOf(const VarnelViewModel &model);
    // The actions of a main window's bar on its model: View, Rename and Move to New Folder call
    // the model's operations of those names, Copy, Move and Delete begin the file action of
    // that kind, New File and New Folder open the name prompt (only while a folder can be made
    // there), and Edit starts the editor's open and returns at once. The model outlives the bar.
    [[nodiscard]] static Actions actionsFor(VarnelViewModel &model);

    explicit FunctionKeyBar(Actions actions, QWidget *parent = nullptr);
    ~FunctionKeyBar() override;

    FunctionKeyBar(const FunctionKeyBar &) = delete;
    FunctionKeyBar &operator=(const FunctionKeyBar &) = delete;

    // Takes the flags and the status line from the model, now and whenever they change. The
    // model outlives the bar or the binding ends with it.
    void bind(const VarnelViewModel &model);

    [[nodiscard]] bool isShiftHeld() const noexcept { return m_isShiftHeld; }
    void setShiftHeld(bool held);
    [[nodiscard]] const Flags &flags() const noexcept { return m_flags; }
    void setFlags(const Flags &flags);
    // The status line's text, shown verbatim; no line without one.
    void setStatus(const std::optional<QString> &status);

private:
    void refresh();
    void trigger(int index);

    Actions m_actions;
    Flags m_flags;
    bool m_isShiftHeld = false;
    std::array<Button, buttonCount> m_buttons;
    std::array<QToolButton *, buttonCount> m_buttonViews{};
    std::array<QShortcut *, buttonCount> m_shortcuts{};
    PlainTextLabel *m_status = nullptr;
};

} // namespace Bifold
