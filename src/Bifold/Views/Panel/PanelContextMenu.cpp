/*
 * Builds a panel's context menu from a list of commands and reports the one chosen. popUp() shows
 * the menu directly or, when the list holds an "Open With" command, starts a coroutine that first
 * fetches the applications on a worker thread; both ways end in show(). Each popUp() raises a
 * request number, by which a late answer finds out that it is outdated. show() closes the previous
 * menu, fills a table of choices that the items refer to by index, and keeps the process-wide
 * tracking flag set until the menu hides.
 */
#include "PanelContextMenu.h"

#include "Bifold/Support/Worker.h"
#include "PanelTableView.h"

#include <QKeySequence>
#include <QMenu>
#include <QThread>

#include <algorithm>
#include <memory>

namespace Bifold {

namespace {

// One flag for the whole process: a menu of one panel shields the tables of both.
bool tracking = false;

// Menu texts hold names: "&" is shown, not taken as a mnemonic.
[[nodiscard]] QString menuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// The commands of one showing, indexed by their items' numbers.
struct Choices
{
    QList<PanelContextCommand> commands;
    PanelContextMenu::CommandChosen chosen;

    void choose(qsizetype index) const
    {
        // An item that is no choice of this menu does nothing.
        if (index < 0 || index >= commands.size() || !chosen)
            return;
        chosen(commands.at(index));
    }
};

// Menu and submenu items share one table, so their numbers run on: after two plain commands the
// first application gets index 2. The connection holds a shared pointer to the table and so keeps
// it alive as long as the item can be triggered.
QAction *addChoice(QMenu *menu, const QString &title, const PanelContextCommand &command,
                   const std::shared_ptr<Choices> &choices)
{
    QAction *action = menu->addAction(menuText(title));
    if (command.kind() == PanelContextCommand::Case::rename)
        action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    else if (command.kind() == PanelContextCommand::Case::moveSelectedToNewFolder)
        action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F7));
    const qsizetype index = choices->commands.size();
    choices->commands.append(command);
    action->setData(QVariant::fromValue(index));
    QObject::connect(action, &QAction::triggered, menu,
                     [choices, index] { choices->choose(index); });
    return action;
}

// The result points into the list and is valid only while the list is neither changed nor moved.
[[nodiscard]] const PanelContextCommand *openWithCommand(const QList<PanelContextCommand> &commands)
{
    const auto found = std::ranges::find_if(commands, [](const auto &command) {
        return command.kind() == PanelContextCommand::Case::openWith;
    });
    return found == commands.cend() ? nullptr : &*found;
}

} // namespace

PanelContextMenu::PanelContextMenu(QWidget *owner, ApplicationLookup lookup)
    : QObject(owner)
    , m_owner(owner)
    , m_lookup(std::move(lookup))
{}

PanelContextMenu::~PanelContextMenu()
{
    // Closing here, while this object's connections still stand, lets aboutToHide clear the
    // tracking flag. Otherwise the flag could stay set and the tables would go on leaving mouse
    // events to Qt.
    if (m_menu)
        m_menu->close();
}

PanelContextMenu *PanelContextMenu::install(PanelTableView *table, RowCommands commands,
                                            CommandChosen commandChosen, ApplicationLookup lookup)
{
    auto *menu = new PanelContextMenu(table, std::move(lookup));
    // The menu object is the connection's context, so the callbacks go away with it. commandChosen
    // is copied at each click, which leaves it in place for the next one.
    connect(table, &PanelTableView::rowRightClicked, menu,
            [menu, commands = std::move(commands), commandChosen = std::move(commandChosen)](
                const PanelRow &row, const QPoint &globalPosition) {
                if (commands)
                    menu->popUp(commands(row), globalPosition, commandChosen);
            });
    return menu;
}

void PanelContextMenu::popUp(QList<PanelContextCommand> commands, QPoint globalPosition,
                             CommandChosen commandChosen)
{
    Q_ASSERT_X(thread() == QThread::currentThread(), "PanelContextMenu", "main thread only");
    // Raised even for an empty list, so that such a call also drops a menu still waiting for its
    // applications.
    const quint64 request = ++m_request;
    if (commands.isEmpty())
        return;
    if (const PanelContextCommand *openWith = openWithCommand(commands)) {
        // Copied before the list is moved into the coroutine, since openWith points into that
        // list.
        FileURL file = openWith->url();
        // The coroutine goes on by itself after its task object is gone; the variable only takes
        // up the result.
        [[maybe_unused]] const QCoro::Task<> started =
            popUpWithApplications(std::move(commands), std::move(file), globalPosition,
                                  std::move(commandChosen), request);
        return;
    }
    show(commands, {}, globalPosition, std::move(commandChosen));
}

QMenu *PanelContextMenu::menu() const
{
    return m_menu;
}

QCoro::Task<> PanelContextMenu::popUpWithApplications(QList<PanelContextCommand> commands,
                                                      FileURL file, QPoint globalPosition,
                                                      CommandChosen commandChosen, quint64 request)
{
    // The owner may be destroyed during the wait, and this object with it. After the wait this
    // pointer is therefore tested before m_request is read. The parameters are taken by value for
    // the same reason: the caller's own are gone by then.
    const QPointer<PanelContextMenu> alive(this);
    QList<OpenWithApplication> applications;
    if (m_lookup) {
        // The type of a file and the applications for it are read from the disk.
        applications = co_await runOnWorker([lookup = m_lookup, file] { return lookup(file); });
    }
    if (!alive || request != m_request)
        co_return;
    show(commands, applications, globalPosition, std::move(commandChosen));
}

void PanelContextMenu::show(const QList<PanelContextCommand> &commands,
                            const QList<OpenWithApplication> &applications, QPoint globalPosition,
                            CommandChosen commandChosen)
{
    // Closing deletes it.
    if (m_menu)
        m_menu->close();
    auto choices = std::make_shared<Choices>();
    choices->chosen = std::move(commandChosen);
    auto *menu = new QMenu(m_owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PanelContextCommand &command : commands) {
        switch (command.kind()) {
        case PanelContextCommand::Case::moveSelectedToNewFolder:
            menu->addSeparator();
            addChoice(menu, command.title(), command, choices);
            break;
        case PanelContextCommand::Case::openWith: {
            QMenu *submenu = menu->addMenu(menuText(command.title()));
            for (const OpenWithApplication &application : applications) {
                QAction *item = addChoice(
                    submenu, application.name,
                    PanelContextCommand::openWithApplication(command.url(), application.url),
                    choices);
                if (application.isDefault) {
                    item->setCheckable(true);
                    item->setChecked(true);
                }
                item->setIcon(application.icon());
            }
            if (!applications.isEmpty())
                submenu->addSeparator();
            const PanelContextCommand other = PanelContextCommand::chooseApplication(command.url());
            addChoice(submenu, other.title(), other, choices);
            break;
        }
        default:
            addChoice(menu, command.title(), command, choices);
        }
    }
    m_menu = menu;
    connect(menu, &QMenu::aboutToHide, this, [] { setTracking(false); });
    // Must come after the old menu was closed: its aboutToHide clears the flag and would undo
    // this.
    setTracking(true);
    menu->popup(globalPosition);
    Q_EMIT menuShown(menu);
}

bool PanelContextMenu::isTracking() noexcept
{
    return tracking;
}

void PanelContextMenu::setTracking(bool value) noexcept
{
    tracking = value;
}

} // namespace Bifold
