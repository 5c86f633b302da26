#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <stop_token>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QStackedLayout;
class QToolButton;
class QVideoWidget;

namespace Bifold {

class ContentUnavailableView;

// Previews a movie or video file: the picture scaled to fit, never cropped, over a strip of
// controls (play or pause, the position, the elapsed and the total time, mute). It never plays
// by itself: once loaded it shows the first frame, paused. Hiding the viewer (not minimizing its
// window) pauses it. A file that cannot be played shows the reason in place of the picture.
class VideoQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::video;

    explicit VideoQuickViewer(FileURL url, QWidget *parent = nullptr);
    ~VideoQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    // Shows another file: the current player is paused and replaced by a new one, which does not
    // play. The same file again leaves the player, its position and its state alone.
    void setUrl(FileURL url);

    // The player of the file shown; nullptr before the file is opened and when it cannot be.
    [[nodiscard]] QMediaPlayer *player() const noexcept { return m_player; }
    [[nodiscard]] QVideoWidget *videoWidget() const noexcept { return m_video; }
    // Why the file cannot be played; empty while it can.
    [[nodiscard]] QString failureMessage() const;

Q_SIGNALS:
    // A player was made for the file shown.
    void playerChanged();
    // The file cannot be played; failureMessage() says why.
    void failed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showUrl();
    QCoro::Task<> open(FileURL url, unsigned generation);
    void dropPlayer();
    void showFailure(const QString &message);
    void showPlaybackState();
    void showTimes();
    void showMuted();
    void setControlsEnabled(bool enabled);

    FileURL m_url;
    // The file whose player is installed, or being opened.
    std::optional<FileURL> m_installedUrl;
    unsigned m_generation = 0;
    std::stop_source m_lifetime;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    bool m_didShowFirstFrame = false;

    QStackedLayout *m_pages = nullptr;
    QVideoWidget *m_video = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
    QToolButton *m_playPause = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_total = nullptr;
    QToolButton *m_mute = nullptr;
};

} // namespace Bifold
