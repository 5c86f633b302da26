#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/AudioQuickViewerModel.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
class QStackedLayout;
class QToolButton;

namespace Bifold {

class ContentUnavailableView;

// Previews an MP3 as a small player: the embedded artwork (or a note symbol), the file name,
// back 15 seconds, play or pause, forward 15 seconds, and a position slider with the elapsed and
// the total time. Nothing plays until Play. Hiding the viewer (not minimizing its window) stops
// it; showing it again loads the file anew. A file that cannot be played shows only "This file
// could not be played.".
class AudioQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::audio;

    explicit AudioQuickViewer(FileURL url, QWidget *parent = nullptr);
    AudioQuickViewer(FileURL url, AudioQuickViewerModel::PlayerFactory makePlayer,
                     AudioFileLoading loading, QWidget *parent = nullptr);
    ~AudioQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    [[nodiscard]] AudioQuickViewerModel *model() const noexcept { return m_model.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showUnplayable();
    void showPlaying();
    void showTimeline();

    const FileURL m_url;
    const std::unique_ptr<AudioQuickViewerModel> m_model;
    bool m_needsLoading = true;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_player = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
    QWidget *m_artwork = nullptr;
    QToolButton *m_playPause = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_total = nullptr;
};

} // namespace Bifold
