/*
 * Shows the function-key row and the status line, and turns clicks and key presses into calls on a
 * table of actions. State flows one way: bind(), setFlags() and setShiftHeld() change the inputs,
 * and refresh() derives the six current buttons from them and copies title and enabled state to
 * the widgets. Clicks and shortcuts both end in trigger(), which reads the same derived buttons,
 * so what runs matches what is shown.
 */
#include "Bifold/Views/Window/FunctionKeyBar.h"

#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/Views/Window/DetachedTask.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace Bifold {

namespace {

constexpr int spacing = 4;
constexpr int padding = 6;

// The order must match the positions in buttons(), since one index picks the key, the button and
// its action.
constexpr std::array<Qt::Key, FunctionKeyBar::buttonCount> functionKeys{
    Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8};

} // namespace

// Each entry pairs a title with its flag and a pointer to a member of Actions, so the row can be
// worked out without a bar or any real callbacks.
std::array<FunctionKeyBar::Button, FunctionKeyBar::buttonCount>
FunctionKeyBar::buttons(bool isShiftHeld, const Flags &flags)
{
    // The titles are the keys' own labels, shown as they stand in every language.
    std::array<Button, buttonCount> result{
        Button{u"F3 View"_qs, flags.canView, &Actions::viewButtonTapped},
        Button{u"F4 Edit"_qs, flags.canEdit, &Actions::editButtonTapped},
        Button{u"F5 Copy"_qs, flags.canCopy, &Actions::copyButtonTapped},
        Button{u"F6 Move"_qs, flags.canMove, &Actions::moveButtonTapped},
        Button{u"F7 New Folder"_qs, flags.canCreateFolder, &Actions::newFolderButtonTapped},
        Button{u"F8 Delete"_qs, flags.canDelete, &Actions::deleteButtonTapped},
    };
    // Only the entries at 1, 3 and 4 have a shifted form. For example, index 3 changes from F6
    // Move with canMove to F6 Rename with canRename, while F3, F5 and F8 keep their entries.
    if (isShiftHeld) {
        result[1] = Button{u"F4 New File"_qs, flags.canCreateFile, &Actions::newFileButtonTapped};
        result[3] = Button{u"F6 Rename"_qs, flags.canRename, &Actions::renameButtonTapped};
        result[4] = Button{u"F7 Move to New Folder"_qs, flags.canMoveToNewFolder,
                           &Actions::moveToNewFolderButtonTapped};
    }
    return result;
}

FunctionKeyBar::Flags FunctionKeyBar::flagsOf(const VarnelViewModel &model)
{
    // One answer of the model fills both flags of a pair, so the two cannot differ within one
    // reading.
    const bool canTransfer = model.canTransfer();
    const bool canView = model.canView();
    const bool canCreateFolder = model.canCreateFolder();
    return Flags{.canView = canView,
                 .canEdit = canView,
                 .canCopy = canTransfer,
                 .canMove = canTransfer,
                 .canDelete = model.canDelete(),
                 .canCreateFolder = canCreateFolder,
                 .canCreateFile = canCreateFolder,
                 .canRename = model.canRename(),
                 .canMoveToNewFolder = model.canMoveToNewFolder()};
}

FunctionKeyBar::Actions FunctionKeyBar::actionsFor(VarnelViewModel &model)
{
    using Kind = PendingFileAction::Kind;
    // The callbacks hold this plain pointer by value and do not keep the model alive. Note that
    // Delete begins the trash kind of file action.
    VarnelViewModel *window = &model;
    return Actions{
        .viewButtonTapped = [window] { window->viewButtonTapped(); },
        .editButtonTapped = [window] { startDetached(window->editButtonTapped()); },
        .newFileButtonTapped = [window] { window->newFileKeyPressed(); },
        .copyButtonTapped = [window] { window->beginFileAction(Kind::copy); },
        .moveButtonTapped = [window] { window->beginFileAction(Kind::move); },
        .renameButtonTapped = [window] { window->renameKeyPressed(); },
        .deleteButtonTapped = [window] { window->beginFileAction(Kind::trash); },
        .newFolderButtonTapped = [window] { window->newFolderKeyPressed(); },
        .moveToNewFolderButtonTapped = [window] { window->moveToNewFolderKeyPressed(); },
    };
}

FunctionKeyBar::FunctionKeyBar(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    layout->setContentsMargins(padding, padding, padding, padding);

    m_status = new PlainTextLabel(this);
    m_status->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->hide();
    layout->addWidget(m_status);

    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    layout->addLayout(row);
    // The handlers capture only the index and look the action up when they run, so a change of
    // Shift or flags needs no reconnecting.
    for (int index = 0; index < buttonCount; ++index) {
        auto *button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        // The six shares of the row are equal; each button sits in the middle of its own.
        row->addWidget(button, 1, Qt::AlignCenter);
        connect(button, &QToolButton::clicked, this, [this, index] { trigger(index); });
        m_buttonViews[static_cast<size_t>(index)] = button;

        // A shortcut of its own rather than the button's: the button's shortcut clicks through
        // a delayed animated click, and Qt would drop it while the button is disabled anyway.
        auto *shortcut =
            new QShortcut(QKeySequence(functionKeys[static_cast<size_t>(index)]), this);
        // The bar and its buttons refuse the focus, so the shortcuts must work while another
        // widget of the window has it.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, index] { trigger(index); });
        m_shortcuts[static_cast<size_t>(index)] = shortcut;
    }
    // Gives the buttons their first titles. The flags are all false at this point, so every button
    // starts disabled until setFlags() or bind() supplies others.
    refresh();
}

FunctionKeyBar::~FunctionKeyBar() = default;

void FunctionKeyBar::bind(const VarnelViewModel &model)
{
    // The reference capture refers to the model itself, not to the parameter, so the copies held
    // by the connections stay usable after bind() returns.
    const auto read = [this, &model] {
        setFlags(flagsOf(model));
        setStatus(model.fileActionStatus());
    };
    // Both signals come from the model, so the model is alive whenever they run.
    connect(&model, &VarnelViewModel::availabilityChanged, this, read);
    connect(&model, &VarnelViewModel::fileActionStatusChanged, this, read);
    // The signals report only later changes, so the present state has to be read once here.
    read();
}

void FunctionKeyBar::setShiftHeld(bool held)
{
    if (m_isShiftHeld == held)
        return;
    m_isShiftHeld = held;
    refresh();
}

void FunctionKeyBar::setFlags(const Flags &flags)
{
    // Every model signal rereads both flags and status, so this check spares the buttons a refresh
    // when only the status changed.
    if (m_flags == flags)
        return;
    m_flags = flags;
    refresh();
}

void FunctionKeyBar::setStatus(const std::optional<QString> &status)
{
    // No value clears the old text and hides the line; a value that is an empty string still shows
    // it.
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void FunctionKeyBar::refresh()
{
    // Replaces all six entries together, so references into m_buttons see new contents after a
    // refresh.
    m_buttons = buttons(m_isShiftHeld, m_flags);
    for (size_t index = 0; index < m_buttons.size(); ++index) {
        m_buttonViews[index]->setText(m_buttons[index].title);
        m_buttonViews[index]->setEnabled(m_buttons[index].isEnabled);
    }
}

void FunctionKeyBar::trigger(int index)
{
    const Button &button = m_buttons[static_cast<size_t>(index)];
    // The shortcuts stay active while a button is disabled, so the flag has to be checked here as
    // well.
    if (!button.isEnabled)
        return;
    // A copy: the action may change the bar's state, or the actions, while it runs.
    const std::function<void()> action = m_actions.*button.action;
    // An action left unset is skipped, because calling an empty std::function throws.
    if (action)
        action();
}

} // namespace Bifold
