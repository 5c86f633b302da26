/*
 * Builds one file panel from a location bar, favorites bar, error line, a stack of three pages and
 * a status line, and keeps it in step with its model. Model signals run the update methods, which
 * read the model afresh; updateContent chooses between table, quick view and disk-usage report and
 * refreshes what depends on that choice. User actions leave through the optional callbacks or
 * start model coroutines that nobody awaits. An event filter on the panel's widgets turns mouse
 * presses into activation, while the border and the drop highlight lie above the layout and are
 * placed by hand.
 */
#include "FilePanelView.h"

#include "ActiveTableFocus.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/SystemImage.h"
#include "DiskSpace/Views/DiskSpaceView.h"
#include "FavoritesBar.h"
#include "PanelContextMenu.h"
#include "PanelPathLabel.h"
#include "PanelTableView.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "VolumeButtonBar.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// Runs a panel operation on its own: the view neither waits for it nor outlives it; the panel
// drops what a newer operation replaced.
void start(QCoro::Task<> task)
{
    // A QCoro task begins running when it is called, and destroying its handle does not cancel it.
    // Letting the local go out of scope therefore detaches the operation.
    [[maybe_unused]] const QCoro::Task<> started = std::move(task);
}

template <typename Function, typename... Arguments>
void call(const Function &function, Arguments &&...arguments)
{
    // Every callback may be left unset; calling an empty std::function would throw.
    if (function)
        function(std::forward<Arguments>(arguments)...);
}

// The smaller text of the error and status lines.
QFont calloutFont(QFont font)
{
    // A font sized in pixels reports a point size of -1 and is returned unchanged. A 10 point font
    // becomes 9.2 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.92);
    return font;
}

void fillWithBarBackground(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Button);
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor secondaryColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6F);
    return color;
}

// The symbol in one colour, as the hidden-files button shows whether hidden files are shown.
QIcon tinted(const QIcon &icon, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(16, 16), devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn takes the colour from the fill and the shape from the alpha of the symbol, so
    // whatever colours the icon had are lost.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The panel's edge: 2 pixels of accent while the panel is active, else a faint line. It lies
// over everything and lets every click through.
class FilePanelView::Border final : public QWidget
{
public:
    explicit Border(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setActive(bool isActive)
    {
        m_isActive = isActive;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = palette().color(m_isActive ? QPalette::Highlight : QPalette::WindowText);
        // The edge is drawn as four filled strips inside the widget. For an active panel 300
        // pixels wide, the right strip starts at x = 298 and covers the last two columns.
        const int lineWidth = m_isActive ? 2 : 1;
        if (!m_isActive)
            color.setAlphaF(0.35F);
        const QRect area = rect();
        painter.fillRect(QRect(0, 0, area.width(), lineWidth), color);
        painter.fillRect(QRect(0, area.height() - lineWidth, area.width(), lineWidth), color);
        painter.fillRect(QRect(0, 0, lineWidth, area.height()), color);
        painter.fillRect(QRect(area.width() - lineWidth, 0, lineWidth, area.height()), color);
    }

private:
    bool m_isActive = false;
};

// What a drag over the whole panel would drop into: a light accent fill under a 2 pixel accent
// edge over the content. It takes no clicks.
class FilePanelView::DropHighlightOverlay final : public QWidget
{
public:
    explicit DropHighlightOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // A child widget is otherwise shown together with its parent; dropHighlightChanged shows
        // this one when a drag calls for it.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor accent = palette().color(QPalette::Highlight);
        QColor fill = accent;
        fill.setAlphaF(0.14F);
        painter.fillRect(rect(), fill);
        const QRect area = rect();
        painter.fillRect(QRect(0, 0, area.width(), 2), accent);
        painter.fillRect(QRect(0, area.height() - 2, area.width(), 2), accent);
        painter.fillRect(QRect(0, 0, 2, area.height()), accent);
        painter.fillRect(QRect(area.width() - 2, 0, 2, area.height()), accent);
    }
};

// The order matters: the pages are made before drag and drop and the context menu are installed on
// them, the model is connected next, and the current state is then pushed through the same update
// methods that the signals use. Nothing is loaded here; the first showEvent does that.
FilePanelView::FilePanelView(FilePanelViewModel *model, PanelSide side, Callbacks callbacks,
                             PanelDragActions dragActions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_side(side)
    , m_callbacks(std::move(callbacks))
{
    Q_ASSERT_X(model != nullptr, "FilePanelView", "needs a panel model");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeLocationBar());

    m_favoritesBar = new FavoritesBar(this);
    layout->addWidget(m_favoritesBar);
    connect(m_favoritesBar, &FavoritesBar::favoriteTapped, this,
            [this](const FileURL &url) { call(m_callbacks.favoriteTapped, url); });
    connect(m_favoritesBar, &FavoritesBar::addButtonTapped, this,
            [this] { call(m_callbacks.addFavoriteButtonTapped); });
    connect(m_favoritesBar, &FavoritesBar::removeButtonTapped, this,
            [this](const FileURL &url) { call(m_callbacks.removeFavoriteButtonTapped, url); });
    connect(m_favoritesBar, &FavoritesBar::starMenuOpened, this,
            [this] { call(m_callbacks.starMenuOpened); });

    m_errorLine = new PlainTextLabel(this);
    m_errorLine->setWordWrap(true);
    m_errorLine->setFont(calloutFont(m_errorLine->font()));
    m_errorLine->setContentsMargins(8, 4, 8, 4);
    m_errorLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(m_errorLine, Qt::red);
    m_errorLine->hide();
    layout->addWidget(m_errorLine);

    m_stack = new QStackedWidget(this);
    // Also creates m_table, m_progress and m_emptyFolder, which the installers and update methods
    // below use.
    m_stack->addWidget(makeTablePage());
    m_quickViewPage = new QWidget(m_stack);
    auto *quickViewLayout = new QVBoxLayout(m_quickViewPage);
    quickViewLayout->setContentsMargins(0, 0, 0, 0);
    m_quickViewPlaceholder =
        new ContentUnavailableView(u"doc"_s, tr("Select a file"), {}, m_quickViewPage);
    quickViewLayout->addWidget(m_quickViewPlaceholder);
    m_stack->addWidget(m_quickViewPage);
    m_reportPage = new QWidget(m_stack);
    auto *reportLayout = new QVBoxLayout(m_reportPage);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_reportPage);
    // The only stretch in the column, so the stack takes the height that the bars and lines leave
    // over.
    layout->addWidget(m_stack, 1);

    m_statusLine = new PlainTextLabel(this);
    m_statusLine->setFont(calloutFont(m_statusLine->font()));
    m_statusLine->setContentsMargins(8, 4, 8, 4);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(m_statusLine, secondaryColor(palette()));
    fillWithBarBackground(m_statusLine);
    m_statusLine->hide();
    layout->addWidget(m_statusLine);

    m_dropHighlightOverlay = new DropHighlightOverlay(this);
    m_border = new Border(this);

    // Drags out of and into the table; the quick-view pane takes drops into the panel's folder.
    // The disk-usage report takes none.
    if (!dragActions.relay)
        dragActions.relay = std::make_shared<PanelDragRelay>();
    // The table and the quick-view page share this one bridge, so both report their highlight to
    // the same dropHighlightChanged.
    const PanelDragBridge bridge = PanelDragBridge::forPanel(
        dragActions, model, [this](std::optional<PanelDropHighlight> highlight) {
            dropHighlightChanged(std::move(highlight));
        });
    installPanelDragAndDrop(m_table, bridge);
    installPanelDropTarget(m_quickViewPage, bridge);
    // A right click on a row: the table activates the panel and moves the cursor, the menu
    // shows the row's commands.
    PanelContextMenu::install(
        m_table,
        [this](const PanelRow &row) {
            return m_callbacks.contextCommands ? m_callbacks.contextCommands(row)
                                               : QList<PanelContextCommand>();
        },
        [this](const PanelContextCommand &command) {
            call(m_callbacks.contextCommandChosen, command);
        });
    m_border->setActive(m_isActive);

    connect(model, &FilePanelViewModel::locationChanged, this, [this] {
        updatePath();
        updateStateOverlay();
    });
    connect(model, &FilePanelViewModel::rowsChanged, this, [this] {
        updatePath();
        updateStateOverlay();
        updateStatusLine();
    });
    connect(model, &FilePanelViewModel::isLoadingChanged, this, &FilePanelView::updateStateOverlay);
    connect(model, &FilePanelViewModel::errorMessageChanged, this, [this] {
        updateErrorLine();
        updateStateOverlay();
    });
    connect(model, &FilePanelViewModel::selectedIDsChanged, this, &FilePanelView::updateStatusLine);
    connect(model, &FilePanelViewModel::showsHiddenChanged, this,
            &FilePanelView::updateHiddenFilesButton);
    connect(model, &FilePanelViewModel::volumesChanged, this,
            [this] { m_volumeBar->setVolumes(m_model->volumes()); });
    connect(model, &FilePanelViewModel::currentVolumePathChanged, this,
            [this] { m_volumeBar->setCurrentPath(m_model->currentVolumePath()); });
    // Goes through updateContent rather than updateReport alone, because a report also changes the
    // page, hides the favorites bar and both text lines, and moves the focus rule.
    connect(model, &FilePanelViewModel::diskSpaceChanged, this, &FilePanelView::updateContent);

    // The application coming back to the front, not the window: closing a sheet activates the
    // window again and must not reload.
    // The application's first activation at start-up is no return: the first show loads.
    m_wasApplicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                // The flag means that the application has been active at least once, and it is
                // never cleared. Started in the background, the first activation only sets it and
                // the second reloads; started in front, the flag is already true and the next
                // activation reloads.
                if (m_wasApplicationActive)
                    sceneBecameActive();
                m_wasApplicationActive = true;
            });

    // The signals announce later changes only, so what the model already holds is read once here.
    m_volumeBar->setVolumes(model->volumes());
    m_volumeBar->setCurrentPath(model->currentVolumePath());
    updatePath();
    updateHiddenFilesButton();
    updateErrorLine();
    updateStatusLine();
    updateStateOverlay();
    updateContent();
    // Last, so that the walk finds all the widgets made above. Those added later are caught by
    // ChildAdded in eventFilter.
    watchPresses(this);
}

FilePanelView::~FilePanelView()
{
    // Reaches the first load, which showEvent started with this token. The other operations are
    // started without it.
    m_lifetime.request_stop();
}

QWidget *FilePanelView::makeLocationBar()
{
    auto *bar = new QWidget(this);
    fillWithBarBackground(bar);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);

    m_volumeBar = new VolumeButtonBar(bar);
    layout->addWidget(m_volumeBar);
    connect(m_volumeBar, &VolumeButtonBar::volumeTapped, this, &FilePanelView::volumeButtonTapped);
    connect(m_volumeBar, &VolumeButtonBar::ejectButtonTapped, this,
            [this](const VolumeItem &volume) {
                // Activation comes first, so the panel has been asked to become active before the
                // eject request goes out.
                call(m_callbacks.activate);
                call(m_callbacks.volumeEjectButtonTapped, volume);
            });

    m_pathLabel = new PanelPathLabel(bar);
    layout->addWidget(m_pathLabel, 1);

    m_hiddenFiles = new QToolButton(bar);
    m_hiddenFiles->setAutoRaise(true);
    m_hiddenFiles->setFocusPolicy(Qt::NoFocus);
    m_hiddenFiles->setToolTip(tr("Hidden files"));
    m_hiddenFiles->setAccessibleName(tr("Hidden files"));
    layout->addWidget(m_hiddenFiles);
    connect(m_hiddenFiles, &QToolButton::clicked, this, [this] {
        call(m_callbacks.activate);
        if (m_model)
            m_model->showHiddenButtonTapped();
    });
    return bar;
}

// Table, empty-folder message and progress cover share one grid cell and so lie on top of each
// other, the last added uppermost. updateStateOverlay decides which of the two covers is visible.
QWidget *FilePanelView::makeTablePage()
{
    m_tablePage = new QWidget(this);
    auto *layout = new QGridLayout(m_tablePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_table = new PanelTableView(m_model, m_side, m_tablePage);
    layout->addWidget(m_table, 0, 0);
    connect(m_table, &PanelTableView::activateRequested, this,
            [this] { call(m_callbacks.activate); });
    connect(m_table, &PanelTableView::openFileRequested, this,
            [this](const FileURL &url) { call(m_callbacks.openFile, url); });
    connect(m_table, &PanelTableView::focusSideChanged, this,
            [this](std::optional<PanelSide> side) { call(m_callbacks.focusChanged, side); });

    // Lets clicks through to the table under it.
    m_emptyFolder = new ContentUnavailableView(u"folder"_s, tr("Folder is empty"), {}, m_tablePage);
    m_emptyFolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_emptyFolder, 0, 0);

    // Covers the table while the first rows are on their way.
    m_progress = new QWidget(m_tablePage);
    // A plain child widget paints no background of its own, so without this the table would show
    // through around the indicator.
    m_progress->setAutoFillBackground(true);
    m_progress->setBackgroundRole(QPalette::Window);
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *indicator = new QProgressBar(m_progress);
    // An empty range makes the bar a busy indicator without a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(160);
    progressLayout->addStretch(1);
    progressLayout->addWidget(indicator, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);
    layout->addWidget(m_progress, 0, 0);
    return m_tablePage;
}

void FilePanelView::setActive(bool isActive)
{
    if (isActive == m_isActive)
        return;
    m_isActive = isActive;
    m_border->setActive(isActive);
    updateFocusRule();
}

void FilePanelView::setRestoresFocus(bool restoresFocus)
{
    if (restoresFocus == m_restoresFocus)
        return;
    m_restoresFocus = restoresFocus;
    updateFocusRule();
}

void FilePanelView::setFavorites(QList<FavoriteButton> favorites)
{
    m_favoritesBar->setFavorites(std::move(favorites));
}

void FilePanelView::setCanAddFavorite(bool canAddFavorite)
{
    m_favoritesBar->setCanAdd(canAddFavorite);
}

void FilePanelView::setOpensStarMenu(bool opensStarMenu)
{
    if (opensStarMenu == m_opensStarMenu)
        return;
    // Stored before the callback below, so that a callback which withdraws the request at once
    // gets past the comparison above.
    m_opensStarMenu = opensStarMenu;
    // The favorites bar, which would show the menu, is hidden under a report: the request must
    // not stay pending.
    if (opensStarMenu && m_model && m_model->diskSpace()) {
        call(m_callbacks.starMenuOpened);
        return;
    }
    m_favoritesBar->setOpensStarMenu(opensStarMenu);
}

void FilePanelView::setShowsQuickView(bool showsQuickView)
{
    if (showsQuickView == m_showsQuickView)
        return;
    // While a report is shown the flag is only remembered; updateContent prefers the report and
    // returns to the quick view once the report is gone.
    m_showsQuickView = showsQuickView;
    updateContent();
}

void FilePanelView::setQuickViewURL(std::optional<FileURL> url)
{
    if (url == m_quickViewURL)
        return;
    // The URL is kept even when another page is shown, and the viewer is made only when the quick
    // view becomes the content.
    m_quickViewURL = std::move(url);
    updateQuickView();
}

void FilePanelView::setFocusedSide(std::optional<PanelSide> side)
{
    if (side == m_focusedSide)
        return;
    // The other side is stored as well. Going from left to right and back to left is then a change
    // for the left panel, and it takes the focus again.
    m_focusedSide = side;
    if (side == m_side)
        focusContent();
}

void FilePanelView::sceneBecameActive()
{
    if (m_model)
        start(m_model->reload(FilePanelViewModel::CursorAnchor::keep()));
}

// Watches without consuming: the event goes on to the base class and then to its widget, so
// buttons and table still get their clicks.
bool FilePanelView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Qt can send this while the child is still under construction, so watchPresses relies on
        // nothing beyond QObject and QWidget. Children that the new widget gains afterwards arrive
        // through its own ChildAdded.
        watchPresses(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::MouseButtonPress:
        pressed(*static_cast<QMouseEvent *>(event));
        break;
    // The overlay and the stack have the same parent, so the geometry of one can be given to the
    // other without mapping coordinates.
    case QEvent::Move:
    case QEvent::Resize:
        // The highlight covers the content, wherever the lines above it leave it.
        if (watched == m_stack)
            m_dropHighlightOverlay->setGeometry(m_stack->geometry());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FilePanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didLoad || !m_model)
        return;
    // Set before the start, because the coroutine runs on this call stack until it first suspends.
    // Hiding and showing the panel again does not load a second time.
    m_didLoad = true;
    start(m_model->reload(FilePanelViewModel::CursorAnchor::keep(), std::nullopt,
                          m_lifetime.get_token()));
}

void FilePanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_paneWidth = width();
    // Neither overlay is in the layout. The border follows the whole panel here, the drop
    // highlight follows the stack in eventFilter, and the two raises leave the highlight
    // uppermost.
    m_border->setGeometry(rect());
    m_border->raise();
    m_dropHighlightOverlay->raise();
}

void FilePanelView::watchPresses(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Menus and dialogs opened from the panel are windows of their own: a click in them is no
    // click on the panel.
    if (widget == nullptr || (widget != this && widget->isWindow()))
        return;
    // Keeps a single registration per widget, even if the walk meets it again after it was moved
    // to a new parent.
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    for (QObject *child : widget->children())
        watchPresses(child);
}

void FilePanelView::pressed(const QMouseEvent &event)
{
    // A press that a widget leaves to its parent reaches the filter once per widget.
    const std::pair<quint64, QPointF> press(event.timestamp(), event.globalPosition());
    if (m_lastPress == press)
        return;
    m_lastPress = press;
    // The quick-view pane's controls are its own; a click there leaves the panels as they are.
    if (m_content == Content::quickView)
        return;
    call(m_callbacks.activate);
}

void FilePanelView::updatePath()
{
    if (m_model)
        m_pathLabel->setPath(m_model->pathText());
}

void FilePanelView::updateHiddenFilesButton()
{
    // Symbol and colour change together: the open eye in the highlight colour, or the crossed eye
    // in faded text colour.
    const bool showsHidden = m_model != nullptr && m_model->showsHidden();
    const QColor color =
        showsHidden ? palette().color(QPalette::Highlight) : secondaryColor(palette());
    m_hiddenFiles->setIcon(
        tinted(systemImage(showsHidden ? u"eye"_s : u"eye.slash"_s), color, devicePixelRatioF()));
}

void FilePanelView::updateErrorLine()
{
    const std::optional<QString> message =
        m_model != nullptr ? m_model->errorMessage() : std::nullopt;
    m_errorLine->setText(message.value_or(QString()));
    // The text is set even while a report hides the line, so updateContent can bring the message
    // back when the report closes.
    m_errorLine->setVisible(message.has_value() && !(m_model != nullptr && m_model->diskSpace()));
}

void FilePanelView::updateStatusLine()
{
    const std::optional<QString> status =
        m_model != nullptr ? m_model->selectionStatusText() : std::nullopt;
    m_statusLine->setText(status.value_or(QString()));
    // Hidden under a report like the error line, since the selection belongs to the listing.
    m_statusLine->setVisible(status.has_value() && !(m_model != nullptr && m_model->diskSpace()));
}

void FilePanelView::updateStateOverlay()
{
    const bool showsProgress = m_model != nullptr && m_model->showsProgress();
    m_progress->setVisible(showsProgress);
    // Progress wins over the empty-folder message, so a folder is not called empty while the
    // progress cover is up.
    m_emptyFolder->setVisible(!showsProgress && m_model != nullptr && m_model->showsEmptyFolder());
}

void FilePanelView::updateContent()
{
    const bool hasReport = m_model != nullptr && m_model->diskSpace();
    // Chosen before the calls below, because updateQuickView and updateFocusRule read it. The
    // report outranks the quick view, which outranks the table.
    m_content =
        hasReport ? Content::report : (m_showsQuickView ? Content::quickView : Content::table);
    // The report and the viewer are brought up to date before the page switch, so a page comes
    // forward with its current content.
    updateReport();
    updateQuickView();
    switch (m_content) {
    case Content::table:
        m_stack->setCurrentWidget(m_tablePage);
        break;
    case Content::quickView:
        m_stack->setCurrentWidget(m_quickViewPage);
        break;
    case Content::report:
        m_stack->setCurrentWidget(m_reportPage);
        break;
    }
    m_favoritesBar->setVisible(!hasReport);
    updateErrorLine();
    updateStatusLine();
    // Last, because updateReport may just have created a focus helper that has not yet been told
    // whether it is active.
    updateFocusRule();
}

void FilePanelView::updateReport()
{
    const std::shared_ptr<DiskSpaceModel> report =
        m_model ? m_model->diskSpace() : std::shared_ptr<DiskSpaceModel>();
    // Compares the pointers, so calls of updateContent for other reasons keep the existing view
    // and its state.
    if (report == m_shownReport)
        return;
    m_shownReport = report;
    // The report's Close may end up here while it runs: the old view goes from the event loop.
    if (m_reportView) {
        // deleteLater leaves the view in the layout until the event loop runs. Hidden, it takes up
        // no room beside its successor.
        m_reportView->hide();
        m_reportView->deleteLater();
        m_reportView = nullptr;
    }
    if (!report)
        return;
    // Close brings the listing back; the report's view is gone by then.
    m_reportView = new DiskSpaceView(
        report,
        [panel = m_model] {
            if (panel)
                panel->setDiskSpace(nullptr);
        },
        m_reportPage);
    m_reportPage->layout()->addWidget(m_reportView);
    m_reportView->show();
    m_reportFocus = new ActiveTableFocus(m_reportView);
}

void FilePanelView::updateQuickView()
{
    const bool showsViewer = m_content == Content::quickView && m_quickViewURL.has_value();
    // Each file gets a viewer of its own; the old one stops with its destruction.
    if (m_quickViewer && (!showsViewer || m_quickViewer->url() != *m_quickViewURL)) {
        // Going from one file to another passes through both branches: the old viewer is dropped
        // and the null pointer lets the next condition make a new one. With the same URL neither
        // branch runs.
        m_quickViewer->hide();
        m_quickViewer->deleteLater();
        m_quickViewer = nullptr;
    }
    if (showsViewer && !m_quickViewer) {
        m_quickViewer =
            new QuickViewerHost(*m_quickViewURL, QuickViewerCatalog::standard(), m_quickViewPage);
        m_quickViewPage->layout()->addWidget(m_quickViewer);
        // A child created under a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_quickViewer->show();
    }
    m_quickViewPlaceholder->setVisible(!showsViewer);
}

// Called whenever the active state, the restore setting or the content changes. The table is told
// even when another page is up, so that it stops claiming the focus.
void FilePanelView::updateFocusRule()
{
    // Only the content shown may pull the focus back.
    m_table->updateActiveFocus(m_isActive && m_content == Content::table, m_restoresFocus);
    if (m_reportFocus)
        m_reportFocus->update(m_isActive && m_content == Content::report, m_restoresFocus);
}

void FilePanelView::focusContent()
{
    switch (m_content) {
    case Content::table:
        m_table->setFocus(Qt::OtherFocusReason);
        break;
    case Content::report:
        if (m_reportView)
            m_reportView->setFocus(Qt::OtherFocusReason);
        break;
    // The quick view is given no focus from here; a request for this side leaves the focus where
    // it is.
    case Content::quickView:
        break;
    }
}

void FilePanelView::volumeButtonTapped(const VolumeItem &volume)
{
    // Needed although presses activate the panel too: pressed() ignores them while the quick view
    // is the content, and this button works there as well.
    call(m_callbacks.activate);
    // A volume opens with the cursor at the top, whereas a reload keeps the cursor's place.
    if (m_model)
        start(m_model->open(volume.url, FilePanelViewModel::CursorAnchor::top()));
}

QWidget *FilePanelView::dropHighlightOverlay() const noexcept
{
    return m_dropHighlightOverlay;
}

// A highlight is either one row or the whole panel, and both displays are set on each change.
// Moving from a row to the panel clears the row and shows the overlay; an absent highlight clears
// both.
void FilePanelView::dropHighlightChanged(std::optional<PanelDropHighlight> highlight)
{
    if (highlight == m_dropHighlight)
        return;
    m_dropHighlight = std::move(highlight);
    const bool isRow = m_dropHighlight && m_dropHighlight->kind == PanelDropHighlight::Kind::row;
    m_table->setDropHighlightRowID(isRow ? std::optional<QString>(m_dropHighlight->rowID)
                                         : std::nullopt);
    m_dropHighlightOverlay->setVisible(m_dropHighlight &&
                                       m_dropHighlight->kind == PanelDropHighlight::Kind::panel);
}

// The steps go from the outside in: the splitter places its panes, each pane's layout is applied
// at once instead of waiting for the event loop, and only then do the tables restore their
// columns, with their widths settled.
void restorePaneContentLayout(QSplitter *splitter)
{
    Q_ASSERT_X(splitter != nullptr, "restorePaneContentLayout", "needs the split view");
    splitter->refresh();
    for (int index = 0; index < splitter->count(); ++index) {
        QWidget *pane = splitter->widget(index);
        if (QLayout *layout = pane->layout())
            layout->activate();
        // The search covers descendants at any depth but not the pane itself, which is why a pane
        // that is a table is added separately.
        QList<PanelTableView *> tables = pane->findChildren<PanelTableView *>();
        if (auto *table = qobject_cast<PanelTableView *>(pane))
            tables.prepend(table);
        for (PanelTableView *table : std::as_const(tables))
            table->restoreColumnLayout();
    }
}

} // namespace Bifold
