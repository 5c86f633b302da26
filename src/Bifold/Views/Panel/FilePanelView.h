#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/Listing/VolumeItem.h"
#include "Bifold/ViewModel/FavoriteButton.h"
#include "Bifold/ViewModel/PanelContextCommand.h"
#include "Bifold/ViewModel/PanelSide.h"
#include "Bifold/Views/Panel/PanelDrag.h"
#include "DiskSpace/Views/DiskSpaceView.h"
#include "QuickViewer/Views/QuickViewerHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QSplitter;
class QStackedWidget;
class QToolButton;

namespace Bifold {

class ActiveTableFocus;
class ContentUnavailableView;
class DiskSpaceModel;
class FavoritesBar;
class FilePanelViewModel;
class PanelPathLabel;
class PanelTableView;
class PlainTextLabel;

class VolumeButtonBar;

// One file panel of the main window, bound to its panel model (not owned): from top to bottom
// the location bar (volume buttons, the path, the hidden-files button), the favorites bar, the
// error line, the content and the status line. The content is the listing table, the panel's
// disk-usage report while its model has one (favorites, error and status lines hidden then), or
// the quick-view pane that previews the other panel's cursor file. Only the table (or the
// report's list) takes the keyboard focus.
//
// Everything that concerns the window goes out through the callbacks. A mouse press anywhere
// in the panel calls activate first and is passed on, except while the quick-view pane is
// shown. The window's values come in through setters that act only on a change.
//
// Loading: the first show reloads the listing (keeping the cursor), cancelled when the view is
// destroyed; sceneBecameActive() reloads again, as the application becoming active does.
// Nothing else loads: closing a dialog of the window does not.
class FilePanelView final : public QWidget
{
    Q_OBJECT

public:
    // Every callback may be left empty.
    struct Callbacks
    {
        // Makes this panel the window's active one.
        std::function<void()> activate;
        std::function<void(const VolumeItem &)> volumeEjectButtonTapped;
        std::function<void(const FileURL &)> openFile;
        std::function<void(const FileURL &)> favoriteTapped;
        std::function<void()> addFavoriteButtonTapped;
        std::function<void(const FileURL &)> removeFavoriteButtonTapped;
        // The requested star menu has been shown (the window withdraws its request).
        std::function<void()> starMenuOpened;
        std::function<QList<PanelContextCommand>(const PanelRow &)> contextCommands;
        std::function<void(const PanelContextCommand &)> contextCommandChosen;
        // The window's focus state: this side when the table takes the focus, nothing when it
        // loses it.
        std::function<void(std::optional<PanelSide>)> focusChanged;
    };

    // What the content area shows.
    enum class Content { table, report, quickView };

    // The drag actions are the window's, shared by its panels; without a relay the panel makes
    // its own (drags then reach no other panel as this window's).
    FilePanelView(FilePanelViewModel *model, PanelSide side, Callbacks callbacks,
                  PanelDragActions dragActions, QWidget *parent = nullptr);
    ~FilePanelView() override;

    [[nodiscard]] PanelSide side() const noexcept { return m_side; }

    // The window's values.
    void setActive(bool isActive);
    void setRestoresFocus(bool restoresFocus);
    void setFavorites(QList<FavoriteButton> favorites);
    void setCanAddFavorite(bool canAddFavorite);
    void setOpensStarMenu(bool opensStarMenu);
    void setShowsQuickView(bool showsQuickView);
    void setQuickViewURL(std::optional<FileURL> url);
    // The window's focus state: the table (or the report) takes the focus when it becomes
    // this panel's side.
    void setFocusedSide(std::optional<PanelSide> side);

    // The window's scene became active again: reload, keeping the cursor. Not cancelled.
    void sceneBecameActive();

    // The panel's width in pixels, 0 before the first layout.
    [[nodiscard]] int paneWidth() const noexcept { return m_paneWidth; }

    [[nodiscard]] Content content() const noexcept { return m_content; }
    [[nodiscard]] PanelTableView *tableView() const noexcept { return m_table; }
    [[nodiscard]] VolumeButtonBar *volumeBar() const noexcept { return m_volumeBar; }
    [[nodiscard]] PanelPathLabel *pathLabel() const noexcept { return m_pathLabel; }
    [[nodiscard]] QToolButton *hiddenFilesButton() const noexcept { return m_hiddenFiles; }
    [[nodiscard]] FavoritesBar *favoritesBar() const noexcept { return m_favoritesBar; }
    [[nodiscard]] PlainTextLabel *errorLine() const noexcept { return m_errorLine; }
    [[nodiscard]] PlainTextLabel *statusLine() const noexcept { return m_statusLine; }
    // The table's overlays.
    [[nodiscard]] QWidget *progressOverlay() const noexcept { return m_progress; }
    [[nodiscard]] ContentUnavailableView *emptyFolderOverlay() const noexcept
    {
        return m_emptyFolder;
    }
    // The quick-view pane: the viewer of quickViewURL, or "Select a file" without one.
    [[nodiscard]] QWidget *quickViewPane() const noexcept { return m_quickViewPage; }
    [[nodiscard]] QuickViewerHost *quickViewer() const noexcept { return m_quickViewer; }
    [[nodiscard]] ContentUnavailableView *quickViewPlaceholder() const noexcept
    {
        return m_quickViewPlaceholder;
    }
    // What a drag now over the panel would drop onto: a row (tinted by the table) or the
    // whole panel (an accent frame over the content).
    [[nodiscard]] const std::optional<PanelDropHighlight> &dropHighlight() const noexcept
    {
        return m_dropHighlight;
    }
    [[nodiscard]] QWidget *dropHighlightOverlay() const noexcept;
    // The disk-usage report's view while one is shown.
    [[nodiscard]] DiskSpaceView *reportView() const noexcept { return m_reportView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Border;
    class DropHighlightOverlay;

    QWidget *makeLocationBar();
    QWidget *makeTablePage();
    void watchPresses(QObject *object);
    void pressed(const QMouseEvent &event);

    void updatePath();
    void updateHiddenFilesButton();
    void updateErrorLine();
    void updateStatusLine();
    void updateStateOverlay();
    void updateContent();
    void updateReport();
    void updateQuickView();
    void updateFocusRule();
    void focusContent();
    void volumeButtonTapped(const VolumeItem &volume);
    void dropHighlightChanged(std::optional<PanelDropHighlight> highlight);

    QPointer<FilePanelViewModel> m_model;
    PanelSide m_side;
    Callbacks m_callbacks;
    std::stop_source m_lifetime;

    bool m_isActive = false;
    bool m_restoresFocus = false;
    bool m_opensStarMenu = false;
    bool m_showsQuickView = false;
    std::optional<FileURL> m_quickViewURL;
    std::optional<PanelSide> m_focusedSide;
    bool m_didLoad = false;
    bool m_wasApplicationActive = false;
    int m_paneWidth = 0;
    Content m_content = Content::table;
    std::optional<PanelDropHighlight> m_dropHighlight;
    // The press last seen, so that one press climbing through several widgets counts once.
    std::optional<std::pair<quint64, QPointF>> m_lastPress;

    VolumeButtonBar *m_volumeBar = nullptr;
    PanelPathLabel *m_pathLabel = nullptr;
    QToolButton *m_hiddenFiles = nullptr;
    FavoritesBar *m_favoritesBar = nullptr;
    PlainTextLabel *m_errorLine = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_tablePage = nullptr;
    PanelTableView *m_table = nullptr;
    QWidget *m_progress = nullptr;
    ContentUnavailableView *m_emptyFolder = nullptr;
    QWidget *m_quickViewPage = nullptr;
    QPointer<QuickViewerHost> m_quickViewer;
    ContentUnavailableView *m_quickViewPlaceholder = nullptr;
    QWidget *m_reportPage = nullptr;
    QPointer<DiskSpaceView> m_reportView;
    std::shared_ptr<DiskSpaceModel> m_shownReport;
    QPointer<ActiveTableFocus> m_reportFocus;
    PlainTextLabel *m_statusLine = nullptr;
    DropHighlightOverlay *m_dropHighlightOverlay = nullptr;
    Border *m_border = nullptr;
};

// After the divider of the main window's split view moved: lays each pane out now, fits its
// tables' columns to their widths again and scrolls them back to the left edge.
void restorePaneContentLayout(QSplitter *splitter);

} // namespace Bifold
