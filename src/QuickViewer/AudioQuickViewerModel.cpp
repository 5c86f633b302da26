/*
 * Runs one audio file from loading through playback to teardown, collecting field changes in
 * m_changes and announcing them in groups. task() clears the old state, waits for the open step,
 * makes the player and then waits for the metadata, giving up after either wait if the model is
 * gone or the load was stopped. The player's signals return through three observers that move the
 * position, rewind at the end or mark the file unplayable. While m_isScrubbing is set, the slider
 * owns m_currentTime and the player's ticks do not.
 */
#include "AudioQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/OperationStop.h"

#include <QPointer>

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace Bifold {

AudioQuickViewerModel::AudioQuickViewerModel(PlayerFactory makePlayer, AudioFileLoading loading,
                                             QObject *parent)
    : QObject(parent)
    , m_makePlayer(std::move(makePlayer))
    , m_loading(std::move(loading))
    , m_changes(this,
                {&AudioQuickViewerModel::artworkChanged, &AudioQuickViewerModel::currentTimeChanged,
                 &AudioQuickViewerModel::durationChanged, &AudioQuickViewerModel::isPlayingChanged,
                 &AudioQuickViewerModel::isUnplayableChanged, &AudioQuickViewerModel::playerChanged,
                 &AudioQuickViewerModel::isScrubbingChanged})
{}

AudioQuickViewerModel::~AudioQuickViewerModel()
{
    // A suspended task() listens to both sources. The player is only paused here; m_player then
    // deletes it directly, without the deferred deletion of dropPlayer().
    m_lifetime.request_stop();
    m_load.request_stop();
    if (m_player != nullptr)
        m_player->pause();
}

QCoro::Task<> AudioQuickViewerModel::task(FileURL url)
{
    teardown();
    m_changes.assign(m_artwork, QImage(), &AudioQuickViewerModel::artworkChanged);
    m_changes.assign(m_currentTime, 0.0, &AudioQuickViewerModel::currentTimeChanged);
    m_changes.assign(m_duration, 0.0, &AudioQuickViewerModel::durationChanged);
    m_changes.assign(m_isPlaying, false, &AudioQuickViewerModel::isPlayingChanged);
    m_changes.assign(m_isScrubbing, false, &AudioQuickViewerModel::isScrubbingChanged);
    m_changes.assign(m_isUnplayable, false, &AudioQuickViewerModel::isUnplayableChanged);
    m_changes.announce();

    // Becomes null when the model is destroyed, so it has to be tested after every wait before a
    // member is touched.
    const QPointer<AudioQuickViewerModel> self(this);
    // A stop source cannot be reset, and teardown() has just used up the old one. The earlier load
    // still holds the stopped state and gives up at its next check.
    m_load = std::stop_source();
    const OperationStop stop(m_lifetime.get_token(), m_load.get_token());
    // Copied into the frame: the model may be gone when a step returns.
    const AudioFileLoading loading = m_loading;

    std::optional<OpenedAudioFile> opened;
    // The error is kept until the check below, so an open that fails after its load was superseded
    // does not mark the newer file unplayable.
    std::exception_ptr failure;
    try {
        opened = co_await loading.open(std::move(url), stop.token());
    } catch (const OperationCancelled &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The stop state is local to this frame, so it can be read even when the model is gone.
    if (self.isNull() || stop.stopRequested())
        co_return;
    if (failure) {
        m_changes.assign(m_isUnplayable, true, &AudioQuickViewerModel::isUnplayableChanged);
        m_changes.announce();
        co_return;
    }

    m_player = m_makePlayer(std::move(opened->playback));
    // After the metadata wait this address is only compared with m_player, not followed, since the
    // player may have been deleted by then.
    AudioPlayback *const player = m_player.get();
    // Connected before the new player is announced, so a listener that starts it at once misses no
    // signal.
    installObservers(player);
    // m_player is set directly and not through assign(), so its change has to be recorded by hand.
    m_changes.markChanged(&AudioQuickViewerModel::playerChanged);
    m_changes.announce();

    std::optional<AudioFileInfo> info;
    try {
        info = co_await loading.info(std::move(opened->metadata), stop.token());
    } catch (const OperationCancelled &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A load superseded by another, or whose player failed meanwhile, has stopped.
    if (self.isNull() || stop.stopRequested() || m_player.get() != player)
        co_return;
    // Unlike a failed open, this failure leaves a player behind, which has to go before the file
    // is shown as unplayable.
    if (failure) {
        teardown();
        m_changes.assign(m_isUnplayable, true, &AudioQuickViewerModel::isUnplayableChanged);
    } else {
        m_changes.assign(m_duration, info->duration, &AudioQuickViewerModel::durationChanged);
        m_changes.assign(m_artwork, std::move(info->artwork),
                         &AudioQuickViewerModel::artworkChanged);
    }
    m_changes.announce();
}

void AudioQuickViewerModel::teardown()
{
    m_load.request_stop();
    dropPlayer();
    m_changes.assign(m_isPlaying, false, &AudioQuickViewerModel::isPlayingChanged);
    m_changes.assign(m_isScrubbing, false, &AudioQuickViewerModel::isScrubbingChanged);
    m_changes.announce();
}

void AudioQuickViewerModel::dropPlayer()
{
    // The observers are cut before pause(), so a signal sent while pausing cannot re-enter the
    // model. Disconnecting an empty handle does nothing, which makes this work before the first
    // load too.
    QObject::disconnect(m_timeObserver);
    QObject::disconnect(m_endObserver);
    QObject::disconnect(m_failureObserver);
    if (m_player == nullptr)
        return;
    m_player->pause();
    // Later, not now: this may run inside one of the player's own signals.
    m_player.release()->deleteLater();
    m_changes.markChanged(&AudioQuickViewerModel::playerChanged);
}

void AudioQuickViewerModel::installObservers(AudioPlayback *player)
{
    // With the model as context, Qt also ends these connections when the model dies. The handles
    // are kept for dropPlayer(), which ends them while both objects still exist.
    m_timeObserver = connect(player, &AudioPlayback::timeChanged, this,
                             [this](double seconds) { timeChanged(seconds); });
    m_endObserver =
        connect(player, &AudioPlayback::playbackEnded, this, [this] { playbackEnded(); });
    m_failureObserver =
        connect(player, &AudioPlayback::playbackFailed, this, [this] { playbackFailed(); });
}

void AudioQuickViewerModel::timeChanged(double seconds)
{
    // Not a number must be turned away before the clamps, because std::max(NaN, 0.0) gives back
    // NaN.
    if (m_isScrubbing || !std::isfinite(seconds))
        return;
    // With a length of 180, a tick of -0.2 shows as 0 and one of 180.04 as 180. Until the length
    // is known only the lower bound applies.
    double position = std::max(seconds, 0.0);
    if (m_duration > 0)
        position = std::min(position, m_duration);
    m_changes.assign(m_currentTime, position, &AudioQuickViewerModel::currentTimeChanged);
    m_changes.announce();
}

void AudioQuickViewerModel::playbackEnded()
{
    if (m_player != nullptr)
        m_player->pause();
    // Not announced here: seek() announces it together with the position going back to 0.
    m_changes.assign(m_isPlaying, false, &AudioQuickViewerModel::isPlayingChanged);
    seek(0);
}

void AudioQuickViewerModel::playbackFailed()
{
    // A player that cannot play its file would otherwise show a working transport. The
    // observers go with the player, so repeated errors act once.
    teardown();
    m_changes.assign(m_isUnplayable, true, &AudioQuickViewerModel::isUnplayableChanged);
    m_changes.announce();
}

void AudioQuickViewerModel::playPauseButtonTapped()
{
    if (m_player == nullptr)
        return;
    if (m_isPlaying)
        m_player->pause();
    else
        m_player->play();
    // The flag follows the button, as the player has no signal that confirms a start or a pause.
    m_changes.assign(m_isPlaying, !m_isPlaying, &AudioQuickViewerModel::isPlayingChanged);
    m_changes.announce();
}

void AudioQuickViewerModel::seek(double seconds)
{
    // Not a number, or negative, is the start.
    double target = seconds > 0 ? seconds : 0;
    // With a length of 200, a seek to 250 lands on 200; while the length is still 0 the target
    // stays 250.
    if (std::isfinite(m_duration) && m_duration > 0)
        target = std::min(target, m_duration);
    m_changes.assign(m_currentTime, target, &AudioQuickViewerModel::currentTimeChanged);
    m_changes.announce();
    if (m_player != nullptr)
        m_player->seek(target);
}

void AudioQuickViewerModel::sliderEditingChanged(bool isEditing)
{
    m_changes.assign(m_isScrubbing, isEditing, &AudioQuickViewerModel::isScrubbingChanged);
    m_changes.announce();
    // The ticks were ignored during the drag, so m_currentTime still holds what the slider wrote;
    // seek() clamps it and moves the player there.
    if (!isEditing)
        seek(m_currentTime);
}

void AudioQuickViewerModel::setCurrentTime(double seconds)
{
    // Neither clamped nor passed to the player: a drag moves only the position shown, and the
    // player follows once at its end.
    m_changes.assign(m_currentTime, seconds, &AudioQuickViewerModel::currentTimeChanged);
    m_changes.announce();
}

} // namespace Bifold
