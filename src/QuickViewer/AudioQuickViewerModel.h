#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "Bifold/Support/UniqueFd.h"
#include "QuickViewer/AudioFileLoading.h"
#include "QuickViewer/AudioPlayback.h"

#include <QCoroTask>
#include <QImage>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <stop_token>

namespace Bifold {

// The audio viewer's player of one MP3: its artwork, length and position, and the transport.
// Lives on the main thread; each field notifies only when its value really changes.
//
//   idle        no player (at first and after teardown())
//   loading     a player, no length yet; play, pause and seeks already work
//   ready       the length (and artwork) known, paused or playing
//   unplayable  no player and isUnplayable(): the file could not be opened or played; only a
//               new task() leaves it
class AudioQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    // Makes the player of an opened file; the player keeps the descriptor while it lives.
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayback>(UniqueFd file)>;

    AudioQuickViewerModel(PlayerFactory makePlayer, AudioFileLoading loading,
                          QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~AudioQuickViewerModel() override;

    [[nodiscard]] const QImage &artwork() const noexcept { return m_artwork; }
    [[nodiscard]] double currentTime() const noexcept { return m_currentTime; }
    [[nodiscard]] double duration() const noexcept { return m_duration; }
    [[nodiscard]] bool isPlaying() const noexcept { return m_isPlaying; }
    [[nodiscard]] bool isUnplayable() const noexcept { return m_isUnplayable; }
    [[nodiscard]] AudioPlayback *player() const noexcept { return m_player.get(); }
    [[nodiscard]] bool isScrubbing() const noexcept { return m_isScrubbing; }

    // Loads the file: tears down, resets, opens the file and makes its player (which does not
    // start), then reads the length and the artwork. A failure to open, read or play makes the
    // file unplayable. A cancelled or superseded load (teardown(), another task(), the model's
    // end) changes nothing. Throws nothing.
    QCoro::Task<> task(FileURL url);
    // Stops playback, drops the player and ends a running load. The artwork, position, length
    // and unplayable flag stay.
    void teardown();

    void playPauseButtonTapped();
    // Moves to the position, at least 0 and at most a known length; the position shown changes
    // at once, the player follows.
    void seek(double seconds);
    // The start (true) and the end (false) of a drag of the position slider: during it the
    // player's ticks are ignored; its end seeks to the position dragged to.
    void sliderEditingChanged(bool isEditing);
    // The position slider's write while it is dragged.
    void setCurrentTime(double seconds);

Q_SIGNALS:
    void artworkChanged();
    void currentTimeChanged();
    void durationChanged();
    void isPlayingChanged();
    void isUnplayableChanged();
    void playerChanged();
    void isScrubbingChanged();

private:
    void installObservers(AudioPlayback *player);
    void timeChanged(double seconds);
    void playbackEnded();
    void playbackFailed();
    void dropPlayer();

    QImage m_artwork;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    bool m_isUnplayable = false;
    std::unique_ptr<AudioPlayback> m_player;
    QMetaObject::Connection m_timeObserver;
    QMetaObject::Connection m_endObserver;
    QMetaObject::Connection m_failureObserver;
    bool m_isScrubbing = false;

    const PlayerFactory m_makePlayer;
    const AudioFileLoading m_loading;
    ObservedChanges<AudioQuickViewerModel> m_changes;
    std::stop_source m_lifetime;
    // The running load's; teardown() and the next load stop it.
    std::stop_source m_load;
};

} // namespace Bifold
