#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelDragKind.h"
#include "Bifold/Listing/PanelDropProposal.h"
#include "Bifold/Listing/PanelRow.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QMimeData;
class QWidget;

namespace Bifold {

class FilePanelViewModel;
class PanelTableView;
class VarnelViewModel;

// Drag and drop of files into and out of the panels. The pieces decide nothing about files:
// every decision goes through a panel's PanelDragBridge. Main thread only.
//
// What is exchanged with other programs: a drag out of a panel carries its file URLs as
// "text/uri-list" and nothing else, and offers copy and move; the source never deletes
// anything, whatever the receiver answers. A drop into a panel is read by
// PanelDragPasteboard::fileURLs.
//
// Installation, done by the panel view:
//     auto relay = std::make_shared<PanelDragRelay>();              // one per main window
//     PanelDragActions actions = PanelDragActions::forWindow(windowModel, relay);
//     PanelDragBridge bridge = PanelDragBridge::forPanel(actions, panelModel, showHighlight);
//     installPanelDragAndDrop(table, bridge);      // the table: drag source and drop target
//     installPanelDropTarget(quickViewPane, bridge);   // content that stands in for the table

// The drag that a panel of one main window began; shared by the window's panels.
struct PanelDragRelay
{
    // The URLs of the drag under way; empty when none is.
    QList<FileURL> urls;
    // A panel of this window took that drag's drop (and started the transfer itself).
    bool acceptedInsideApp = false;
    // The widget the drag started from: a drop whose source it is comes from this window.
    QPointer<QObject> dragSource;
};

// What a drag over a panel would drop onto: one row, or the panel's shown folder.
struct PanelDropHighlight
{
    enum class Kind { row, panel };

    Kind kind = Kind::panel;
    // The row's id, for Kind::row.
    QString rowID;

    [[nodiscard]] static PanelDropHighlight row(QString id)
    {
        return {.kind = Kind::row, .rowID = std::move(id)};
    }
    [[nodiscard]] static PanelDropHighlight panel() { return {}; }

    friend bool operator==(const PanelDropHighlight &, const PanelDropHighlight &) = default;
};

// What a main window hands each of its panels.
struct PanelDragActions
{
    std::shared_ptr<PanelDragRelay> relay;
    // Whether the window may start a file operation now.
    std::function<bool()> canAcceptFileDrop;
    std::function<void(PanelDragKind, QList<FileURL>, FileURL destination)> itemsDropped;
    // Never called on Linux, whose drags know no delete: the desktop's Trash trashes a dropped
    // file itself and answers move, which is itemsMovedOutside.
    std::function<void(QList<FileURL>)> itemsDraggedToTrash;
    // Another program moved the dragged items away: the panels refresh.
    std::function<void()> itemsMovedOutside;

    // The actions of a window model: canBeginFileAction() as the gate, and each action starts
    // the model's operation of the same name and returns at once. Nothing happens once the
    // model is gone.
    [[nodiscard]] static PanelDragActions forWindow(VarnelViewModel *model,
                                                    std::shared_ptr<PanelDragRelay> relay);
};

// One panel's link to the rest of the program.
struct PanelDragBridge
{
    using DropProposal = std::function<std::optional<PanelDropProposal>(
        const QList<FileURL> &urls, const std::optional<PanelRow> &row, bool option,
        bool allowsCopy, bool allowsMove)>;
    using HighlightChanged = std::function<void(std::optional<PanelDropHighlight>)>;

    std::shared_ptr<PanelDragRelay> relay;
    std::function<bool()> canAcceptFileDrop;
    // The URLs a drag begun on the row carries.
    std::function<QList<FileURL>(const PanelRow &)> dragURLs;
    // Where dropping the URLs over the row (none: over no row) would land; none when the drop
    // is not possible there.
    DropProposal dropProposal;
    // What to highlight now (none: nothing); called only when it changes.
    HighlightChanged dropHighlightChanged;
    std::function<void(const QList<FileURL> &, const PanelDropProposal &)> itemsDropped;
    std::function<void(QList<FileURL>)> itemsDraggedToTrash;
    std::function<void()> itemsMovedOutside;
    // Forget the panel's cached drop proposal.
    std::function<void()> resetDropProposal;

    // A bridge from the window's actions and the panel's four closures; its itemsDropped runs
    // the actions' itemsDropped with the proposal's kind and destination.
    [[nodiscard]] static PanelDragBridge
    table(const PanelDragActions &actions, std::function<QList<FileURL>(const PanelRow &)> dragURLs,
          DropProposal dropProposal, HighlightChanged dropHighlightChanged,
          std::function<void()> resetDropProposal);
    // The bridge of a panel model: its drag URLs, its drop proposal and its reset.
    [[nodiscard]] static PanelDragBridge forPanel(const PanelDragActions &actions,
                                                  FilePanelViewModel *panel,
                                                  HighlightChanged dropHighlightChanged);
};

// Files offered by a drag into a panel.
struct DroppedFiles
{
    QList<FileURL> urls;
    // Read from text (a path list, file URLs written as text): the source's move would concern
    // its text, not the files, so such a drop only copies.
    bool isFromText = false;

    friend bool operator==(const DroppedFiles &, const DroppedFiles &) = default;
};

namespace PanelDragPasteboard {

// The files of a drag's data, from the first of these that yields any:
// 1. "text/uri-list": its lines without "#" comments (CR LF or LF), file URLs only;
// 2. "text/plain" whose every non-empty line is an absolute path;
// 3. the lines of "text/plain" that are file URLs.
// Bytes are read raw, so a name that is not UTF-8 arrives intact; a file URL of another host
// is no file.
[[nodiscard]] DroppedFiles fileURLs(const QMimeData &data);
[[nodiscard]] bool hasFiles(const QMimeData &data);
// A drag's data: the URLs as "text/uri-list", percent-encoded from the paths' exact bytes.
[[nodiscard]] QMimeData *makeMimeData(const QList<FileURL> &urls);

} // namespace PanelDragPasteboard

namespace PanelDragItems {

inline constexpr int iconSide = 32;
// The hot spot: the centre of the first icon.
inline constexpr QPoint hotSpot{iconSide / 2, iconSide / 2};

// Where each URL's icon lies, relative to the first: 6 pixels right and down per URL, the
// fifth and all further ones at 24.
[[nodiscard]] QList<QPoint> iconOffsets(qsizetype count);
// The picture of a drag: the icon of each URL (by its name; `isDirectory` says which URLs are
// folders) at its offset. Empty for no URLs.
[[nodiscard]] QPixmap pixmap(const QList<FileURL> &urls,
                             const std::function<bool(const FileURL &)> &isDirectory,
                             qreal devicePixelRatio);

} // namespace PanelDragItems

namespace PanelDragRules {

// The pointer has moved far enough from the press to begin a drag: 4 pixels.
[[nodiscard]] bool startsDrag(QPointF origin, QPointF position);
// A press on the row may become a drag: folder and file rows only.
[[nodiscard]] bool armsDrag(const PanelRow &row);
// The modifiers that ask for a copy: Alt, and Ctrl as the desktop has it.
[[nodiscard]] bool isOptionHeld(Qt::KeyboardModifiers modifiers);

enum class DragEnd { nothing, itemsMovedOutside };
// What a finished drag out of a panel asks for. A drop taken by a panel of this window has
// started its transfer already; a move answered from elsewhere means another program moved the
// items (or the Trash took them); a copy or nothing needs nothing. The source never deletes.
[[nodiscard]] DragEnd dragEnd(bool acceptedInsideApp, Qt::DropAction result);
// Whether a drop comes from the drag this window's relay follows. Qt names the source of drags
// of this process only.
[[nodiscard]] bool isOwnDrag(const QObject *dropSource, const PanelDragRelay &relay);

} // namespace PanelDragRules

// Runs a drag to its end and answers what the receiver did; the standard one is
// drag.exec(Qt::CopyAction | Qt::MoveAction), a nested event loop. A test seam.
using PanelDragRunner = std::function<Qt::DropAction(QDrag &drag)>;

// Makes the table the drag source and a drop target of its panel.
//
// A single left press on a folder or file row arms a drag while canAcceptFileDrop() holds (not
// "..", a volume, the empty area or a double click); moving 4 pixels begins it with the row's
// dragURLs. When it ends, the relay is read and reset (see PanelDragRules::dragEnd).
// Drags over the table propose per row, highlight, autoscroll near its top and bottom edges and
// drop through the bridge. Installing again replaces the bridge.
void installPanelDragAndDrop(PanelTableView *table, PanelDragBridge bridge,
                             PanelDragRunner runner = {});

// Makes content that stands in for a panel's table (the quick-view pane) a drop target of the
// panel: drops land in the panel's folder (the bridge is asked with no row). Drops are turned
// off on all its descendants, now and as they come, so that every drop reaches it.
void installPanelDropTarget(QWidget *content, PanelDragBridge bridge);

} // namespace Bifold
