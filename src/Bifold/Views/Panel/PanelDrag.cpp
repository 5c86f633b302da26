/*
 * Turns panel tables into drag sources and drop targets, and other panel content into drop
 * targets, through event filters. TableDrag arms on a press and starts a drag once the pointer has
 * moved far enough. TableDrag and ContentDrop hand incoming drags to a DropHandler, which reads
 * the files, asks the bridge for a proposal, reports the highlight and delivers the drop. The
 * relay shared by a window's panels describes the running drag: beginDrag() fills it, a drop of
 * that drag marks it, and the mark decides afterwards whether the items count as moved outside.
 */
#include "PanelDrag.h"

#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "PanelTableModel.h"
#include "PanelTableView.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QThread>

#include <algorithm>

namespace Bifold {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");
const QString plainTextType = QStringLiteral("text/plain");

// Runs a window operation on its own; the drag never waits for a file operation.
void start(QCoro::Task<> task)
{
    // A QCoro task runs on after its handle is gone, so letting the variable go out of scope does
    // not stop the operation.
    [[maybe_unused]] const QCoro::Task<> started = std::move(task);
}

// Takes both kinds of line ends: "a\r\nb\r\n" gives "a", "b" and an empty last line. Callers have
// to skip empty lines.
[[nodiscard]] QList<QByteArray> textLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(std::move(line));
    }
    return lines;
}

// A file URL written as bytes. Bytes that a URL may not hold raw (a name from a program that
// did not escape it) are escaped first, so that they reach the path as they were.
[[nodiscard]] FileURL fileURL(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    QByteArray escaped;
    escaped.reserve(trimmed.size());
    for (const char character : trimmed) {
        const auto byte = static_cast<unsigned char>(character);
        // A space becomes "%20" and the two UTF-8 bytes of "é" become "%C3%A9"; the padding turns
        // a tab into "%09", not "%9". A "%" is left as it is, so that a name already escaped is
        // not escaped twice.
        if (byte >= 0x80 || byte <= 0x20) {
            escaped.append('%');
            escaped.append(QByteArray::number(byte, 16).rightJustified(2, '0').toUpper());
        } else {
            escaped.append(character);
        }
    }
    const QUrl url = QUrl::fromEncoded(escaped, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    return FileURL::fromQUrl(url);
}

// Lines that give no URL are left out and the others kept, unlike in pathLines(), where one bad
// line rejects the text. Comment lines starting with "#" belong to the URI list format only, so
// the caller says whether to expect them.
[[nodiscard]] QList<FileURL> fileURLLines(const QByteArray &bytes, bool skipsComments)
{
    QList<FileURL> urls;
    for (const QByteArray &line : textLines(bytes)) {
        if (skipsComments && line.startsWith('#'))
            continue;
        if (FileURL url = fileURL(line); !url.isEmpty())
            urls.append(std::move(url));
    }
    return urls;
}

[[nodiscard]] QList<FileURL> pathLines(const QByteArray &bytes)
{
    QList<FileURL> urls;
    for (const QByteArray &line : textLines(bytes)) {
        if (line.isEmpty())
            continue;
        // All or nothing: "/a\n/b\n" gives two files, but "/a\nsome words" gives none, so that
        // ordinary text with a path in it is not taken for files. fileURLs() then tries the same
        // text as URLs.
        if (!line.startsWith('/'))
            return {};
        urls.append(
            FileURL::fromEncodedPath(std::string_view(line.constData(), size_t(line.size()))));
    }
    return urls;
}

[[nodiscard]] QIcon fileIcon(const FileURL &url, bool isDirectory)
{
    const QStyle *style = QApplication::style();
    if (isDirectory)
        return QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    // By the name alone: the drag must not wait for the file's contents.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(url.lastPathComponent(), QMimeDatabase::MatchExtension);
    // Falls back step by step: the theme's icon for the exact type, its icon for the type's
    // general group, then the style's plain file icon.
    return QIcon::fromTheme(
        type.iconName(),
        QIcon::fromTheme(type.genericIconName(), style->standardIcon(QStyle::SP_FileIcon)));
}

// The drop side shared by the table and the content targets.
class DropHandler
{
public:
    explicit DropHandler(PanelDragBridge bridge)
        : m_bridge(std::move(bridge))
    {}

    void setBridge(PanelDragBridge bridge) { m_bridge = std::move(bridge); }
    [[nodiscard]] const PanelDragBridge &bridge() const { return m_bridge; }

    void enter(QDragEnterEvent *event, const std::optional<PanelRow> &row)
    {
        // Parsed once on entering; the moves that follow reuse the result, however many there are.
        m_files = PanelDragPasteboard::fileURLs(*event->mimeData());
        if (m_files.urls.isEmpty() || !canAccept()) {
            m_files = {};
            highlight(std::nullopt);
            event->ignore();
            return;
        }
        // Accepted, so that moves follow even where no drop is possible yet.
        const std::optional<PanelDropProposal> proposal = propose(*event, row);
        event->accept();
        // Without a proposal the event stays accepted but its action says that a drop here would
        // do nothing yet.
        event->setDropAction(proposal ? dropAction(*proposal) : Qt::IgnoreAction);
    }

    void move(QDragMoveEvent *event, const std::optional<PanelRow> &row)
    {
        // Asked again at each move, since the answer may have changed since the drag came in.
        if (!canAccept()) {
            highlight(std::nullopt);
            event->ignore();
            return;
        }
        const std::optional<PanelDropProposal> proposal = propose(*event, row);
        if (!proposal) {
            event->ignore();
            return;
        }
        // The proposal decides between copy and move, so its action replaces the one Qt proposes
        // before the event is accepted.
        event->setDropAction(dropAction(*proposal));
        event->accept();
    }

    void leave()
    {
        m_files = {};
        highlight(std::nullopt);
        if (m_bridge.resetDropProposal)
            m_bridge.resetDropProposal();
    }

    void drop(QDropEvent *event, const std::optional<PanelRow> &row)
    {
        const auto refuse = [&] {
            highlight(std::nullopt);
            event->ignore();
        };
        if (!canAccept())
            return refuse();
        // Read again from the drop's own data, so that the files delivered do not depend on what
        // the enter event kept.
        m_files = PanelDragPasteboard::fileURLs(*event->mimeData());
        const std::optional<PanelDropProposal> proposal = propose(*event, row);
        if (!proposal)
            return refuse();
        const QList<FileURL> urls = m_files.urls;
        if (urls.isEmpty())
            return refuse();
        // Only the drag of this window's own panels touches the relay: a drop from another
        // program or window must neither be swallowed nor mark this window's drag as taken.
        PanelDragRelay *relay = m_bridge.relay.get();
        const bool isOwn = relay != nullptr && PanelDragRules::isOwnDrag(event->source(), *relay);
        // One drag delivers its files once. A further drop event of the same drag finds the mark
        // already set: it skips the callback but is still accepted. The mark has to be read before
        // the next lines set it.
        const bool isRepeated = isOwn && relay->acceptedInsideApp;
        if (isOwn)
            relay->acceptedInsideApp = true;
        if (!isRepeated && m_bridge.itemsDropped)
            m_bridge.itemsDropped(urls, *proposal);
        highlight(std::nullopt);
        if (m_bridge.resetDropProposal)
            m_bridge.resetDropProposal();
        m_files = {};
        // The action goes back to the drag's source as its result, which tells another program
        // whether its files were copied or moved.
        event->setDropAction(dropAction(*proposal));
        event->accept();
    }

private:
    [[nodiscard]] bool canAccept() const
    {
        // Without the callback nothing is accepted.
        return m_bridge.canAcceptFileDrop && m_bridge.canAcceptFileDrop();
    }

    [[nodiscard]] static Qt::DropAction dropAction(const PanelDropProposal &proposal)
    {
        return proposal.kind == PanelDragKind::move ? Qt::MoveAction : Qt::CopyAction;
    }

    // Asks the bridge what a drop here would do and brings the highlight in line with the answer:
    // none without a proposal, a row when the proposal names one, else the whole panel. Needs
    // m_files to be filled first; with no files there is no proposal.
    std::optional<PanelDropProposal> propose(const QDropEvent &event,
                                             const std::optional<PanelRow> &row)
    {
        std::optional<PanelDropProposal> proposal;
        if (m_bridge.dropProposal && !m_files.urls.isEmpty()) {
            const Qt::DropActions possible = event.possibleActions();
            // A move is offered only when the source allows it and the files came as a URI list.
            // Paths read from plain text can only be copied, even if the source offers both
            // actions.
            proposal = m_bridge.dropProposal(
                m_files.urls, row, PanelDragRules::isOptionHeld(event.modifiers()),
                possible.testFlag(Qt::CopyAction),
                possible.testFlag(Qt::MoveAction) && !m_files.isFromText);
        }
        if (!proposal)
            highlight(std::nullopt);
        else if (proposal->highlightRowID)
            highlight(PanelDropHighlight::row(*proposal->highlightRowID));
        else
            highlight(PanelDropHighlight::panel());
        return proposal;
    }

    void highlight(std::optional<PanelDropHighlight> value)
    {
        // Moves arrive many times over the same row; only a change reaches the callback. The new
        // value is stored first, so that a call made from within the callback compares with it.
        if (value == m_highlight)
            return;
        m_highlight = value;
        if (m_bridge.dropHighlightChanged)
            m_bridge.dropHighlightChanged(std::move(value));
    }

    PanelDragBridge m_bridge;
    // Read on entering, kept for the moves.
    DroppedFiles m_files;
    std::optional<PanelDropHighlight> m_highlight;
};

// Names the same types that dispatchDrag() handles. The filters test this first, so a type missing
// here would never get there.
[[nodiscard]] bool isDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave ||
           type == QEvent::Drop;
}

// Hands a drag event to the handler; answers whether it was one.
bool dispatchDrag(DropHandler &handler, QEvent *event,
                  const std::function<std::optional<PanelRow>(QPoint)> &rowAt)
{
    // rowAt gets positions in the coordinates of the widget that received the event. A leave event
    // carries no position and needs no row. True makes the calling filter swallow the event, which
    // keeps the widget's own drag handling out of it.
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        handler.enter(enter, rowAt(enter->position().toPoint()));
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        handler.move(move, rowAt(move->position().toPoint()));
        return true;
    }
    case QEvent::DragLeave:
        handler.leave();
        event->accept();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        handler.drop(drop, rowAt(drop->position().toPoint()));
        return true;
    }
    default:
        return false;
    }
}

// The drag source and drop target behaviour of one panel table, watching its viewport.
class TableDrag final : public QObject
{
public:
    TableDrag(PanelTableView *table, PanelDragBridge bridge, PanelDragRunner runner)
        : QObject(table)
        , m_table(table)
        , m_viewport(table->viewport())
        , m_drop(std::move(bridge))
        , m_runner(std::move(runner))
    {
        // installPanelDragAndDrop() finds this object again by its name; the two strings must stay
        // equal.
        setObjectName(QStringLiteral("PanelTableDrag"));
        // The item view's own drag and drop stays off: this object speaks for the table.
        table->setDragEnabled(false);
        table->setAcceptDrops(true);
        m_viewport->setAcceptDrops(true);
        // A scroll area's mouse and drag events arrive at its viewport, so the filter sits there
        // and not on the table.
        m_viewport->installEventFilter(this);
    }

    void setBridge(PanelDragBridge bridge) { m_drop.setBridge(std::move(bridge)); }
    void setRunner(PanelDragRunner runner) { m_runner = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_ASSERT_X(thread() == QThread::currentThread(), "PanelDrag", "main thread only");
        if (watched != m_viewport)
            return false;
        const QEvent::Type type = event->type();
        if (isDragEvent(type)) {
            // Scrolls before the row is looked up, so that the row found is the one under the
            // pointer after the step.
            if (type == QEvent::DragMove)
                autoscroll(static_cast<QDragMoveEvent *>(event)->position().toPoint());
            return dispatchDrag(m_drop, event, [this](QPoint position) {
                return m_table->rowAtPosition(position);
            });
        }
        switch (type) {
        case QEvent::MouseButtonPress:
            // Presses and releases are only watched and go on to the table, which still handles
            // its clicks. A move is swallowed only when it has led to a drag.
            press(*static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            m_pending.reset();
            return false;
        case QEvent::MouseMove:
            return moved(*static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }

private:
    struct PendingDrag
    {
        // The row's id and not the row itself: the listing may change between the press and the
        // drag, so beginDrag() looks the row up again and gives up when it is gone.
        QString rowID;
        QPointF origin;
    };

    [[nodiscard]] const PanelDragBridge &bridge() const { return m_drop.bridge(); }
    [[nodiscard]] bool canBegin() const
    {
        return bridge().canAcceptFileDrop && bridge().canAcceptFileDrop();
    }

    void press(const QMouseEvent &event)
    {
        // Each press drops what an earlier one armed, so a right click or a press on empty space
        // leaves nothing that could start a drag.
        m_pending.reset();
        if (event.button() != Qt::LeftButton || !canBegin())
            return;
        const std::optional<PanelRow> row = m_table->rowAtPosition(event.position().toPoint());
        if (!row || !PanelDragRules::armsDrag(*row))
            return;
        m_pending = PendingDrag{.rowID = row->id, .origin = event.position()};
    }

    bool moved(const QMouseEvent &event)
    {
        if (!m_pending || !event.buttons().testFlag(Qt::LeftButton))
            return false;
        if (!PanelDragRules::startsDrag(m_pending->origin, event.position()))
            return false;
        // Disarmed before the drag begins: moves delivered by its nested event loop must not start
        // a second one.
        const QString rowID = std::exchange(m_pending, std::nullopt)->rowID;
        beginDrag(rowID);
        return true;
    }

    void beginDrag(const QString &rowID)
    {
        if (!canBegin() || !bridge().dragURLs)
            return;
        const QList<PanelRow> &rows = m_table->tableModel()->rows();
        const auto found =
            std::ranges::find_if(rows, [&](const PanelRow &row) { return row.id == rowID; });
        if (found == rows.cend())
            return;
        const QList<FileURL> urls = bridge().dragURLs(*found);
        if (urls.isEmpty())
            return;

        // The paths of the rows shown as folders or volumes, so that the picture can give folders
        // their icon from what the table already knows. Both sides of the comparison use
        // canonicalPath().
        QSet<QString> folders;
        if (FilePanelViewModel *panel = m_table->panel()) {
            for (const PanelRow &row : rows) {
                if (row.kind != PanelRow::Kind::directory && row.kind != PanelRow::Kind::volume)
                    continue;
                if (const std::optional<FileURL> url = panel->rowURL(row))
                    folders.insert(url->canonicalPath());
            }
        }
        const QPixmap picture = PanelDragItems::pixmap(
            urls, [&](const FileURL &url) { return folders.contains(url.canonicalPath()); },
            m_table->devicePixelRatioF());

        // A reference of its own keeps the relay alive through the drag, even if this object and
        // its bridge go away.
        const std::shared_ptr<PanelDragRelay> relay = bridge().relay;
        if (relay) {
            // Filled before the drag starts, because the window's drop handlers read it while the
            // drag runs. Clearing the mark makes this drag's first drop count as new.
            relay->urls = urls;
            relay->acceptedInsideApp = false;
            relay->dragSource = m_table;
        }
        // A copy, so that itemsMovedOutside can still be called when this object was destroyed
        // during the drag.
        const PanelDragBridge atStart = bridge();
        // The table must be the same object as relay->dragSource: a drop event names it as its
        // source, and isOwnDrag() compares the two.
        const QPointer<QDrag> drag = new QDrag(m_table);
        drag->setMimeData(PanelDragPasteboard::makeMimeData(urls));
        drag->setPixmap(picture);
        drag->setHotSpot(PanelDragItems::hotSpot);

        // The drag runs a nested event loop, in which the table (and this object) may go away:
        // nothing of this object is used after it but behind the check.
        const QPointer<TableDrag> alive(this);
        // Copied out of the member for the same reason as the bridge. A runner takes the place of
        // exec(), and its result is treated the same way.
        const PanelDragRunner runner = m_runner;
        const Qt::DropAction result =
            runner ? runner(*drag) : drag->exec(Qt::CopyAction | Qt::MoveAction);
        // The drag is a child of the table and may have gone with it; the guarded pointer is then
        // null.
        if (drag)
            drag->deleteLater();

        // The relay outlives the table; the outcome is the window's even when the panel went
        // away during the drag.
        bool accepted = false;
        if (relay) {
            // The mark is read before the relay is emptied. Emptying it ends the window's own
            // drag, so that no later drop can be taken for part of it.
            accepted = relay->acceptedInsideApp;
            relay->urls.clear();
            relay->acceptedInsideApp = false;
            relay->dragSource = nullptr;
        }
        if (PanelDragRules::dragEnd(accepted, result) ==
                PanelDragRules::DragEnd::itemsMovedOutside &&
            atStart.itemsMovedOutside)
            atStart.itemsMovedOutside();
        if (alive)
            releasePointer();
    }

    // The drag took the mouse release: the table still thinks the button is down.
    void releasePointer()
    {
        const QPoint position = m_viewport->mapFromGlobal(QCursor::pos());
        // The event reports the left button as released and no button as held. It passes this
        // filter too, which merely disarms and lets it go on to the table.
        QMouseEvent release(QEvent::MouseButtonRelease, position, m_viewport->mapToGlobal(position),
                            Qt::LeftButton, Qt::NoButton, QApplication::keyboardModifiers());
        QCoreApplication::sendEvent(m_viewport, &release);
    }

    // Dragging near the top or bottom edge scrolls the table one step per move.
    void autoscroll(QPoint position)
    {
        // With a margin of 16 and a viewport 400 high, positions up to 15 scroll up and those from
        // 384 on scroll down. The scroll bar keeps its value within its range, so nothing happens
        // at either end.
        const int margin = m_table->autoScrollMargin();
        QScrollBar *bar = m_table->verticalScrollBar();
        if (position.y() < margin)
            bar->setValue(bar->value() - bar->singleStep());
        else if (position.y() >= m_viewport->height() - margin)
            bar->setValue(bar->value() + bar->singleStep());
    }

    PanelTableView *m_table;
    QWidget *m_viewport;
    DropHandler m_drop;
    PanelDragRunner m_runner;
    std::optional<PendingDrag> m_pending;
};

// A drop target over content without a table.
class ContentDrop final : public QObject
{
public:
    ContentDrop(QWidget *content, PanelDragBridge bridge)
        : QObject(content)
        , m_content(content)
        , m_drop(std::move(bridge))
    {
        setObjectName(QStringLiteral("PanelDropTarget"));
        content->setAcceptDrops(true);
        content->installEventFilter(this);
        // Qt gives a drag to the nearest widget under the pointer that accepts drops. With drops
        // off in the children, a drag over any of them reaches the content itself.
        for (QWidget *child : content->findChildren<QWidget *>())
            turnOffDrops(child);
    }

    void setBridge(PanelDragBridge bridge) { m_drop.setBridge(std::move(bridge)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_ASSERT_X(thread() == QThread::currentThread(), "PanelDrag", "main thread only");
        const QEvent::Type type = event->type();
        // A viewer that comes later, or turns its own drops on when shown, is turned off again.
        // Polished, not added: a child is added while its constructor still runs.
        if (type == QEvent::ChildPolished) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            // Children may also be plain objects without drop handling, so the cast needs this
            // test.
            if (child->isWidgetType())
                turnOffDrops(static_cast<QWidget *>(child));
            return false;
        }
        // The filter also sits on the descendants, but only to notice new children; drags are
        // handled for the content alone.
        if (watched != m_content || !isDragEvent(type))
            return false;
        return dispatchDrag(m_drop, event, [](QPoint) { return std::optional<PanelRow>(); });
    }

private:
    void turnOffDrops(QWidget *widget)
    {
        // findChildren() goes through all levels but leaves out the widget itself, which is
        // therefore added.
        QList<QWidget *> widgets = widget->findChildren<QWidget *>();
        widgets.prepend(widget);
        for (QWidget *each : std::as_const(widgets)) {
            each->setAcceptDrops(false);
            // Installing again moves the filter to the front; it is never there twice.
            each->installEventFilter(this);
        }
    }

    QWidget *m_content;
    DropHandler m_drop;
};

} // namespace

PanelDragActions PanelDragActions::forWindow(VarnelViewModel *model,
                                             std::shared_ptr<PanelDragRelay> relay)
{
    // The callbacks may outlive the window's model. Once it is gone, drops are refused and the
    // other callbacks do nothing. File operations are started and not waited for, so a callback
    // returns while its operation may still be running.
    const QPointer<VarnelViewModel> window(model);
    return {
        .relay = std::move(relay),
        .canAcceptFileDrop = [window] { return window && window->canBeginFileAction(); },
        .itemsDropped =
            [window](PanelDragKind kind, QList<FileURL> urls, FileURL destination) {
                if (window)
                    start(window->itemsDropped(std::move(urls), std::move(destination), kind));
            },
        .itemsDraggedToTrash =
            [window](QList<FileURL> urls) {
                if (window)
                    start(window->itemsDraggedToTrash(std::move(urls)));
            },
        .itemsMovedOutside =
            [window] {
                if (window)
                    start(window->itemsMovedOutside());
            },
    };
}

PanelDragBridge PanelDragBridge::table(const PanelDragActions &actions,
                                       std::function<QList<FileURL>(const PanelRow &)> dragURLs,
                                       DropProposal dropProposal,
                                       HighlightChanged dropHighlightChanged,
                                       std::function<void()> resetDropProposal)
{
    // The window's callbacks are copied, so the bridge does not depend on the actions object
    // staying alive. itemsDropped is adapted on the way: the bridge passes a proposal, from which
    // the window gets the kind and the destination.
    return {
        .relay = actions.relay,
        .canAcceptFileDrop = actions.canAcceptFileDrop,
        .dragURLs = std::move(dragURLs),
        .dropProposal = std::move(dropProposal),
        .dropHighlightChanged = std::move(dropHighlightChanged),
        .itemsDropped =
            [dropped = actions.itemsDropped](const QList<FileURL> &urls,
                                             const PanelDropProposal &proposal) {
                if (dropped)
                    dropped(proposal.kind, urls, proposal.destination);
            },
        .itemsDraggedToTrash = actions.itemsDraggedToTrash,
        .itemsMovedOutside = actions.itemsMovedOutside,
        .resetDropProposal = std::move(resetDropProposal),
    };
}

PanelDragBridge PanelDragBridge::forPanel(const PanelDragActions &actions,
                                          FilePanelViewModel *panel,
                                          HighlightChanged dropHighlightChanged)
{
    // When the panel's model is gone, an empty URL list keeps a drag from starting and a missing
    // proposal refuses a drop.
    const QPointer<FilePanelViewModel> model(panel);
    return table(
        actions,
        [model](const PanelRow &row) { return model ? model->dragURLs(row) : QList<FileURL>(); },
        [model](const QList<FileURL> &urls, const std::optional<PanelRow> &row, bool option,
                bool allowsCopy, bool allowsMove) -> std::optional<PanelDropProposal> {
            if (!model)
                return std::nullopt;
            return model->dropProposal(urls, row, option, allowsCopy, allowsMove);
        },
        std::move(dropHighlightChanged),
        [model] {
            if (model)
                model->resetDropProposal();
        });
}

namespace PanelDragPasteboard {

DroppedFiles fileURLs(const QMimeData &data)
{
    if (data.hasFormat(uriListType)) {
        if (QList<FileURL> urls = fileURLLines(data.data(uriListType), true); !urls.isEmpty())
            return {.urls = std::move(urls), .isFromText = false};
    }
    if (!data.hasFormat(plainTextType))
        return {};
    const QByteArray text = data.data(plainTextType);
    if (QList<FileURL> paths = pathLines(text); !paths.isEmpty())
        return {.urls = std::move(paths), .isFromText = true};
    return {.urls = fileURLLines(text, false), .isFromText = true};
}

bool hasFiles(const QMimeData &data)
{
    // Goes by the parsed content and not by the formats offered: text without a path or file URL
    // counts as no files.
    return !fileURLs(data).urls.isEmpty();
}

// The caller owns the result until it hands it to a QDrag. Each URL is encoded and ends with CR
// LF, as the URI list format asks; fileURLs() reads the list back as files that may also be moved.
QMimeData *makeMimeData(const QList<FileURL> &urls)
{
    QByteArray list;
    for (const FileURL &url : urls) {
        list.append(url.toQUrl().toEncoded());
        list.append("\r\n");
    }
    auto *data = new QMimeData;
    data->setData(uriListType, list);
    return data;
}

} // namespace PanelDragPasteboard

namespace PanelDragItems {

QList<QPoint> iconOffsets(qsizetype count)
{
    QList<QPoint> offsets;
    offsets.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        // The step grows by 6 up to the fifth icon and then stays: seven files give 0, 6, 12, 18,
        // 24, 24, 24, so the picture's size is bounded however many files are dragged.
        const int step = int(std::min<qsizetype>(index, 4)) * 6;
        offsets.append(QPoint(step, step));
    }
    return offsets;
}

QPixmap pixmap(const QList<FileURL> &urls, const std::function<bool(const FileURL &)> &isDirectory,
               qreal devicePixelRatio)
{
    if (urls.isEmpty())
        return {};
    const QList<QPoint> offsets = iconOffsets(urls.size());
    // The last offset is the largest, so it sets the size: three files need the icon's side plus
    // 12. The test for an empty list above must come first, as last() needs an element.
    const int side = iconSide + offsets.last().x();
    // The pixmap is made in device pixels, while the ratio set next lets the painting below go on
    // in logical ones: at a ratio of 2 it has twice the width and height.
    QPixmap picture(QSize(side, side) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Icons from the fifth on lie on top of each other: the fifth stands for them all.
    const qsizetype drawn = std::min<qsizetype>(urls.size(), 5);
    for (qsizetype index = 0; index < drawn; ++index) {
        const QIcon icon = fileIcon(urls.at(index), isDirectory && isDirectory(urls.at(index)));
        icon.paint(&painter, QRect(offsets.at(index), QSize(iconSide, iconSide)));
    }
    return picture;
}

} // namespace PanelDragItems

namespace PanelDragRules {

bool startsDrag(QPointF origin, QPointF position)
{
    const QPointF distance = position - origin;
    // Compares squares and so needs no root: the drag starts at a distance of 4. A move by (3, 3)
    // gives 18 and starts it; one by (2, 3) gives 13 and does not.
    return distance.x() * distance.x() + distance.y() * distance.y() >= 16;
}

bool armsDrag(const PanelRow &row)
{
    // Only folders and files can be dragged; a press on a row of any other kind, such as a volume,
    // arms nothing.
    return row.kind == PanelRow::Kind::directory || row.kind == PanelRow::Kind::file;
}

bool isOptionHeld(Qt::KeyboardModifiers modifiers)
{
    // Either key is enough on its own.
    return modifiers.testAnyFlags(Qt::AltModifier | Qt::ControlModifier);
}

DragEnd dragEnd(bool acceptedInsideApp, Qt::DropAction result)
{
    // A drop on one of the window's own panels is dealt with there, whatever the result says. A
    // move into another window of the program does not touch this window's relay, so it ends here
    // as MoveAction without the mark and counts as moved outside.
    if (acceptedInsideApp)
        return DragEnd::nothing;
    return result == Qt::MoveAction ? DragEnd::itemsMovedOutside : DragEnd::nothing;
}

bool isOwnDrag(const QObject *dropSource, const PanelDragRelay &relay)
{
    // The null test matters: a drag from another program has no source object, and the relay's
    // source is null while the window drags nothing. Without the test the two would match.
    return dropSource != nullptr && relay.dragSource == dropSource;
}

} // namespace PanelDragRules

void installPanelDragAndDrop(PanelTableView *table, PanelDragBridge bridge, PanelDragRunner runner)
{
    Q_ASSERT_X(table != nullptr, "installPanelDragAndDrop", "a table is needed");
    // A table gets one drag object at most; a second call only swaps its callbacks, so that no
    // event is handled twice. The search is for a plain QObject by name because TableDrag does not
    // declare Q_OBJECT, and the cast relies on no other direct child having that name.
    if (auto *installed = static_cast<TableDrag *>(table->findChild<QObject *>(
            QStringLiteral("PanelTableDrag"), Qt::FindDirectChildrenOnly))) {
        installed->setBridge(std::move(bridge));
        installed->setRunner(std::move(runner));
        return;
    }
    // Not a leak: the table is its parent and deletes it.
    new TableDrag(table, std::move(bridge), std::move(runner));
}

void installPanelDropTarget(QWidget *content, PanelDragBridge bridge)
{
    Q_ASSERT_X(content != nullptr, "installPanelDropTarget", "a widget is needed");
    // Direct children only, so that a drop target installed on a widget inside the content is not
    // mistaken for the content's own.
    if (auto *installed = static_cast<ContentDrop *>(content->findChild<QObject *>(
            QStringLiteral("PanelDropTarget"), Qt::FindDirectChildrenOnly))) {
        installed->setBridge(std::move(bridge));
        return;
    }
    new ContentDrop(content, std::move(bridge));
}

} // namespace Bifold
