#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/ViewModel/PanelContextCommand.h"
#include "Bifold/ViewModel/PanelSide.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

namespace Bifold {

class FilePanelView;
class FunctionKeyBar;
class PaneSplitter;
class VarnelKeyMonitor;
class VarnelViewModel;
struct PanelDragRelay;

// The content of a main window: the two file panels side by side over the function-key bar,
// with the window's keys, sheets, alerts and launcher overlay. It owns the window's model for
// its whole life; every action goes to that model, except opening a file with an application,
// which goes to the desktop.
//
// The keyboard focus and the model's active side stay in step: focus in a panel's table makes
// that side active, a new active side takes the focus, and the focus returns to the active
// panel when the quick view, the launcher or the star menu closes. Only the panels' tables
// take the focus; the buttons and bars never do.
//
// When first shown it focuses the active panel, applies the stored application icon and runs
// the model's start-up work, which ends when the view is destroyed.
class VarnelView final : public QWidget
{
    Q_OBJECT

public:
    explicit VarnelView(QWidget *parent = nullptr);
    ~VarnelView() override;

    VarnelView(const VarnelView &) = delete;
    VarnelView &operator=(const VarnelView &) = delete;

    [[nodiscard]] VarnelViewModel &model() const noexcept { return *m_model; }
    [[nodiscard]] FilePanelView *panelView(PanelSide side) const noexcept
    {
        return side == PanelSide::left ? m_left : m_right;
    }
    [[nodiscard]] PaneSplitter *splitter() const noexcept { return m_splitter; }
    [[nodiscard]] FunctionKeyBar *functionKeyBar() const noexcept { return m_bar; }

    // Which panel's table holds the keyboard focus; none when neither does. Setting a side
    // focuses that panel's table.
    [[nodiscard]] std::optional<PanelSide> focusedSide() const noexcept { return m_focusedSide; }
    void setFocusedSide(std::optional<PanelSide> side);

    // A click in a panel: that side becomes active and takes the focus.
    void panelTapped(PanelSide side);
    // Puts the focus back on the active panel, now and once more on the next event-loop turn.
    void restorePanelFocus();

    // Carries out a command of a panel's context menu.
    void contextCommandChosen(const PanelContextCommand &command);
    // Opens the file with the application of a desktop entry; "Open failed" when it cannot.
    QCoro::Task<> openFile(FileURL file, FileURL application);
    // Asks for an application in a sheet of the window and opens the file with the one chosen.
    void chooseApplication(const FileURL &file);

protected:
    void showEvent(QShowEvent *event) override;

private:
    FilePanelView *makePanel(PanelSide side);
    void bindModel();
    void focusChanged(QWidget *now);
    void focusedSideChanged(std::optional<PanelSide> side);
    void activeSideChanged();
    void spotlightPresentationChanged(bool isPresented);
    void updatePanels();
    void updateFavorites();
    void updateQuickView();
    void openWithDefaultApplication(const FileURL &file);
    QCoro::Task<> startUp();

    std::unique_ptr<VarnelViewModel> m_model;
    std::shared_ptr<PanelDragRelay> m_dragRelay;
    std::optional<PanelSide> m_focusedSide;
    std::stop_source m_lifetime;
    bool m_didStart = false;

    PaneSplitter *m_splitter = nullptr;
    FilePanelView *m_left = nullptr;
    FilePanelView *m_right = nullptr;
    FunctionKeyBar *m_bar = nullptr;
    VarnelKeyMonitor *m_keyMonitor = nullptr;
};

} // namespace Bifold
