#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/ViewModel/PanelContextCommand.h"
#include "OpenWithApplications.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;

namespace Bifold {

class PanelTableView;

// A panel's context menu: the commands of the clicked row, in their order, with one separator
// before "Move … to a New Folder"; "Rename" shows Shift+F6 and the move item Shift+F7 (keys
// live only while the menu is open). "Open With" is a submenu, never chosen itself: the
// applications that open the file (the default one first and checked, each with its icon), a
// separator when there are any, and "Other…". The chosen command goes to the callback. A
// file's menu waits for its applications, which are looked up on a worker thread; a newer
// popUp() drops a menu still waiting. Texts are shown as written ("&" is no mnemonic).
//
// While a panel menu is on screen, in any window, isTracking() holds, and every panel table
// leaves mouse events to Qt: no click moves a cursor behind the open menu. Main thread only.
class PanelContextMenu final : public QObject
{
    Q_OBJECT

public:
    // The applications for a file; blocks, so it is called on a worker thread.
    using ApplicationLookup = std::function<QList<OpenWithApplication>(const FileURL &file)>;
    using CommandChosen = std::function<void(const PanelContextCommand &)>;
    using RowCommands = std::function<QList<PanelContextCommand>(const PanelRow &row)>;

    // Menus open as popups of the owner, which also owns this object.
    explicit PanelContextMenu(QWidget *owner,
                              ApplicationLookup lookup = &OpenWithApplications::list);
    ~PanelContextMenu() override;

    // Gives the table its context menu: a right click on a row pops up the row's commands
    // at the click. The table owns the menu object, which is returned.
    static PanelContextMenu *install(PanelTableView *table, RowCommands commands,
                                     CommandChosen commandChosen,
                                     ApplicationLookup lookup = &OpenWithApplications::list);

    // Shows the commands at a screen position; nothing for an empty list. Returns at once: the
    // menu is a popup (never a nested event loop).
    void popUp(QList<PanelContextCommand> commands, QPoint globalPosition,
               CommandChosen commandChosen);
    // The menu on screen; none while none is.
    [[nodiscard]] QMenu *menu() const;

    [[nodiscard]] static bool isTracking() noexcept;
    // Set by the menu around its time on screen.
    static void setTracking(bool value) noexcept;

Q_SIGNALS:
    // The menu is on screen.
    void menuShown(QMenu *menu);

private:
    QCoro::Task<> popUpWithApplications(QList<PanelContextCommand> commands, FileURL file,
                                        QPoint globalPosition, CommandChosen commandChosen,
                                        quint64 request);
    void show(const QList<PanelContextCommand> &commands,
              const QList<OpenWithApplication> &applications, QPoint globalPosition,
              CommandChosen commandChosen);

    QWidget *m_owner;
    ApplicationLookup m_lookup;
    QPointer<QMenu> m_menu;
    // A lookup answered for an older request is dropped.
    quint64 m_request = 0;
};

} // namespace Bifold
