#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class QProgressBar;
class QPushButton;
class QStackedLayout;
class QTableView;

namespace Bifold {

class ContentUnavailableView;
class DiskSpaceModel;
class DiskSpaceTableModel;
class PlainTextLabel;

// The disk-usage report that a file panel shows in place of its listing while its model's
// report is set: a summary bar with the total and Close, a progress header with Stop while the
// report measures, and the list of items sorted by size (or the reason the folder could not be
// read, or "Folder is empty").
//
// The report is shared: the view keeps it alive and runs its measurement. The first show
// starts report->task(); a change of its folder (navigationID) stops that run and starts the
// next; the view's end stops it. Everything shown is read from the report, and every action is
// one call of it; Return (or keypad Enter) in the list opens the row under the cursor, clicks
// and double clicks on rows move the cursor and open. Space, Insert, Backspace and the
// selection keys are the window's: they go to the report through the panel's key routing.
//
// closeButtonTapped runs when the user presses Close. It may delete the view: the view touches
// nothing after calling it.
//
// Focus: give the report the focus with setFocus(). Its focus proxy is the list while the list
// is shown; in the error and empty states the report takes the focus itself, so that focus stays
// inside the panel. Close and Stop never take the focus, so Space never presses them.
class DiskSpaceView final : public QWidget
{
    Q_OBJECT

public:
    DiskSpaceView(std::shared_ptr<DiskSpaceModel> report, std::function<void()> closeButtonTapped,
                  QWidget *parent = nullptr);
    ~DiskSpaceView() override;

    [[nodiscard]] const std::shared_ptr<DiskSpaceModel> &report() const noexcept
    {
        return m_report;
    }

    // Layout, in pixels.
    static constexpr int sizeColumnWidth = 88;
    static constexpr int minimumSizeColumnWidth = 72;
    static constexpr int rowHeight = 24;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startTask();
    void scheduleRefresh();
    void updateSummary();
    void updateProgress();
    void updateContent();
    void showCursor();
    void cursorRowChanged(int row);

    std::shared_ptr<DiskSpaceModel> m_report;
    std::function<void()> m_closeButtonTapped;
    std::stop_source m_taskStop;
    bool m_didStart = false;
    bool m_isShowingCursor = false;
    QTimer m_refresh;

    PlainTextLabel *m_total = nullptr;
    QList<PlainTextLabel *> m_details;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_progressHeader = nullptr;
    QProgressBar *m_progressBar = nullptr;
    PlainTextLabel *m_progressLabel = nullptr;
    QPushButton *m_stopButton = nullptr;
    QStackedLayout *m_content = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
    QTableView *m_table = nullptr;
    DiskSpaceTableModel *m_tableModel = nullptr;
};

} // namespace Bifold
