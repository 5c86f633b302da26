/*
 * Plays audio from an open file descriptor through a Qt media player and translates the player's
 * signals into those of AudioPlayback. Calls to play, pause and seek go straight to the player,
 * while time, end and failure come back as signals. A timer reports the time during playback.
 */
#include "MediaAudioPlayback.h"

#include "QuickViewer/MediaFileOpening.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

using namespace std::chrono_literals;

namespace Bifold {

MediaAudioPlayback::MediaAudioPlayback(UniqueFd file, QObject *parent)
    : AudioPlayback(parent)
    , m_file(std::move(file))
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    // Without an output Qt plays no sound at all.
    m_player->setAudioOutput(m_output);
    // Four reports a second, in seconds: position 1500 ms is sent as 1.5.
    m_ticks.setInterval(250ms);
    connect(&m_ticks, &QTimer::timeout, this,
            [this] { Q_EMIT timeChanged(static_cast<double>(m_player->position()) / 1000.0); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                // Pausing and stopping both end the ticks, so no time is reported while the
                // position stands still.
                if (state == QMediaPlayer::PlayingState)
                    m_ticks.start();
                else
                    m_ticks.stop();
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    Q_EMIT playbackEnded();
                else if (status == QMediaPlayer::InvalidMedia)
                    Q_EMIT playbackFailed();
            });
    // A file that fails may also reach the invalid status above, so listeners must accept
    // playbackFailed more than once.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            Q_EMIT playbackFailed();
    });
    // Set last, so that a failure reported while the source loads finds the handlers connected.
    m_player->setSource(QUrl::fromLocalFile(mediaSourcePath(m_file)));
}

// Members are destroyed before the QObject base deletes its children, so left to its parent the
// player would outlive m_file. Deleting it here also removes it from the child list, so it is not
// freed twice.
MediaAudioPlayback::~MediaAudioPlayback()
{
    // The player goes before the descriptor it reads through.
    delete m_player;
}

std::unique_ptr<AudioPlayback> MediaAudioPlayback::make(UniqueFd file)
{
    return std::make_unique<MediaAudioPlayback>(std::move(file));
}

void MediaAudioPlayback::play()
{
    m_player->play();
}

void MediaAudioPlayback::pause()
{
    m_player->pause();
}

void MediaAudioPlayback::seek(double seconds)
{
    // NaN would pass through the clamp unchanged. Finite values are held in range: -3 seeks to 0,
    // 2.5 to 2500 ms.
    if (!std::isfinite(seconds))
        return;
    // Beyond any real length; keeps the conversion defined.
    m_player->setPosition(std::llround(std::clamp(seconds, 0.0, 1e12) * 1000));
}

} // namespace Bifold
