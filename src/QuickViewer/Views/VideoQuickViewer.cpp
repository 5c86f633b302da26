/*
 * A video plays in a picture area above a strip of controls. Showing the widget, or changing the
 * URL while it is visible, starts a coroutine that opens the file and then builds a player around
 * the descriptor. The player's signals refresh the button, slider and time labels, and the
 * controls act on the player directly. A failure drops the player and swaps the picture for a
 * message. Since m_player is null before opening finishes and after a drop, the methods that use
 * it must allow for that.
 */
#include "VideoQuickViewer.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/UniqueFd.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/SystemImage.h"
#include "QuickViewer/MediaFileOpening.h"
#include "QuickViewer/PlaybackTimeline.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMediaPlayer>
#include <QPointer>
#include <QShowEvent>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// Keeps an opened file's descriptor for as long as the player that reads it through
// /proc/self/fd lives: it is the player's child.
class OpenedFile final : public QObject
{
public:
    // Being a child of the player, this object and its descriptor go when the player is deleted,
    // including by deleteLater().
    OpenedFile(UniqueFd file, QObject *player)
        : QObject(player)
        , m_file(std::move(file))
    {}

    [[nodiscard]] const UniqueFd &file() const noexcept { return m_file; }

private:
    UniqueFd m_file;
};

QToolButton *controlButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(systemImage(symbol));
    return button;
}

// The slider holds an int while the player counts in qint64. Negative values become 0, and values
// beyond INT_MAX, about 24.8 days in milliseconds, stop there.
int clampedMilliseconds(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX));
}

} // namespace

VideoQuickViewer::VideoQuickViewer(FileURL url, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pictureArea = new QWidget(this);
    m_pages = new QStackedLayout(pictureArea);
    m_video = new QVideoWidget(pictureArea);
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_pages->addWidget(m_video);
    m_unavailable = new ContentUnavailableView(u"film"_s, {}, {}, pictureArea);
    m_pages->addWidget(m_unavailable);
    layout->addWidget(pictureArea, 1);

    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(8, 4, 8, 4);
    strip->setSpacing(8);
    m_playPause = controlButton(u"play.fill"_s, this);
    strip->addWidget(m_playPause);
    m_elapsed = new PlainTextLabel(this);
    strip->addWidget(m_elapsed);
    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider counts milliseconds, so a single step is one second and a page step ten.
    m_slider->setSingleStep(1000);
    m_slider->setPageStep(10000);
    //: Playback position slider.
    m_slider->setAccessibleName(tr("Position"));
    strip->addWidget(m_slider, 1);
    m_total = new PlainTextLabel(this);
    strip->addWidget(m_total);
    m_mute = controlButton(u"speaker.wave.2.fill"_s, this);
    strip->addWidget(m_mute);
    layout->addLayout(strip);

    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player == nullptr)
            return;
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_mute, &QToolButton::clicked, this, [this] {
        if (m_output != nullptr)
            m_output->setMuted(!m_output->isMuted());
    });
    // This signal comes from dragging only, so the position updates in showTimes() do not seek the
    // player back.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int position) {
        if (m_player != nullptr)
            m_player->setPosition(position);
    });
    // A click on the groove or a key moves the slider without a drag.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderNoAction || m_slider->isSliderDown() ||
            m_player == nullptr)
            return;
        // The signal arrives before value() is updated; sliderPosition() already holds the new
        // place.
        m_player->setPosition(m_slider->sliderPosition());
    });

    setControlsEnabled(false);
    showPlaybackState();
    showTimes();
    showMuted();
}

VideoQuickViewer::~VideoQuickViewer()
{
    // Tells a pending open() to give up when it resumes. The output and the opened file are the
    // player's children and go with it.
    m_lifetime.request_stop();
    // The player goes before the widgets it draws into.
    delete m_player;
}

bool VideoQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void VideoQuickViewer::setUrl(FileURL url)
{
    // While hidden, only the URL is stored; the next show event opens it.
    m_url = std::move(url);
    if (isVisible())
        showUrl();
}

QString VideoQuickViewer::failureMessage() const
{
    // The page shown is the only record of a failure, so the message disappears when showUrl()
    // goes back to the picture.
    return m_pages->currentWidget() == m_unavailable ? m_unavailable->title() : QString();
}

void VideoQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showUrl();
}

void VideoQuickViewer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimized window hides its widgets spontaneously; the video goes on then.
    if (!event->spontaneous() && m_player != nullptr)
        m_player->pause();
}

void VideoQuickViewer::showUrl()
{
    // Hiding and showing again with the same URL keeps the player and its position. It also means
    // that a file that failed is not tried again until the URL changes.
    if (m_installedUrl == m_url)
        return;
    m_installedUrl = m_url;
    dropPlayer();
    // Leaving the failure page also lets showFailure() accept a message for the new file.
    m_pages->setCurrentWidget(m_video);
    (void)open(m_url, ++m_generation);
}

// The URL is taken by value because the coroutine outlives the call that starts it, and m_url may
// change meanwhile.
QCoro::Task<> VideoQuickViewer::open(FileURL url, unsigned generation)
{
    const QPointer<VideoQuickViewer> self(this);
    const std::stop_token stop = m_lifetime.get_token();
    UniqueFd file;
    std::exception_ptr failure;
    try {
        file = co_await openMediaFile(std::move(url), stop);
    } catch (const OperationCancelled &) {
        co_return;
    } catch (...) {
        // Kept rather than shown here, so that the checks below can first discard a failure that
        // no longer matters.
        failure = std::current_exception();
    }
    // The widget may be gone after the wait, so self is tested before any member is read. The
    // generation rejects overtaken files: if one opens as 1 and another URL raises the counter to
    // 2, the first finds 1 != 2 and leaves.
    if (self.isNull() || stop.stop_requested() || generation != m_generation)
        co_return;
    if (failure) {
        showFailure(localizedDescription(failure));
        co_return;
    }

    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    m_player->setVideoOutput(m_video);
    m_didShowFirstFrame = false;
    // Must exist before setSource() below, whose path is valid only while the descriptor is open.
    const auto *opened = new OpenedFile(std::move(file), m_player);

    QMediaPlayer *const player = m_player;
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia && !m_didShowFirstFrame) {
                    // Paused, not stopped: the first frame shows.
                    m_didShowFirstFrame = true;
                    player->pause();
                } else if (status == QMediaPlayer::InvalidMedia &&
                           !player->errorString().isEmpty()) {
                    // InvalidMedia without a text is passed over: the first message stands, so a
                    // blank one would keep out a later one with a reason.
                    showFailure(player->errorString());
                }
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &message) {
                if (error != QMediaPlayer::NoError)
                    showFailure(message);
            });
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            &VideoQuickViewer::showPlaybackState);
    connect(player, &QMediaPlayer::positionChanged, this, &VideoQuickViewer::showTimes);
    connect(player, &QMediaPlayer::durationChanged, this, &VideoQuickViewer::showTimes);
    connect(m_output, &QAudioOutput::mutedChanged, this, &VideoQuickViewer::showMuted);

    m_pages->setCurrentWidget(m_video);
    setControlsEnabled(true);
    // Set after the connections, so that no signal of loading is missed, and after enabling the
    // controls, so that a failure reported during this call leaves them disabled. The calls below
    // accept a player that was dropped here.
    player->setSource(QUrl::fromLocalFile(mediaSourcePath(opened->file())));
    showPlaybackState();
    showTimes();
    showMuted();
    Q_EMIT playerChanged();
}

void VideoQuickViewer::dropPlayer()
{
    if (m_player == nullptr)
        return;
    m_player->pause();
    // The picture area goes to the next player alone.
    m_player->setVideoOutput(nullptr);
    // The player lives on until the event loop deletes it; without this, its late signals would
    // still reach the widget and could be taken for those of the next player.
    disconnect(m_player, nullptr, this, nullptr);
    disconnect(m_output, nullptr, this, nullptr);
    // Later, not now: this may run inside one of the player's own signals.
    m_player->deleteLater();
    m_player = nullptr;
    m_output = nullptr;
    setControlsEnabled(false);
    showPlaybackState();
    showTimes();
}

void VideoQuickViewer::showFailure(const QString &message)
{
    // An error may come more than once; the first stands.
    if (m_pages->currentWidget() == m_unavailable)
        return;
    // The title and page are set before failed() is emitted, so a receiver can read
    // failureMessage() at once.
    dropPlayer();
    m_unavailable->setTitle(message);
    m_pages->setCurrentWidget(m_unavailable);
    Q_EMIT failed();
}

void VideoQuickViewer::showPlaybackState()
{
    // Without a player the button offers Play.
    const bool playing =
        m_player != nullptr && m_player->playbackState() == QMediaPlayer::PlayingState;
    m_playPause->setIcon(systemImage(playing ? u"pause.fill"_s : u"play.fill"_s));
    //: Stops playback.
    const QString pause = tr("Pause");
    //: Starts playback.
    const QString play = tr("Play");
    const QString label = playing ? pause : play;
    m_playPause->setToolTip(label);
    m_playPause->setAccessibleName(label);
}

void VideoQuickViewer::showTimes()
{
    const qint64 duration = m_player != nullptr ? m_player->duration() : 0;
    const qint64 position = m_player != nullptr ? m_player->position() : 0;
    // During a drag the handle belongs to the user; only the labels follow playback.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker blocker(m_slider);
        // The position extends the range when the duration is unknown or too short: duration 0 and
        // position 65000 give 0 to 65000, where a range of 0 to 0 would pin the handle at the
        // start.
        m_slider->setRange(0, clampedMilliseconds(std::max(duration, position)));
        m_slider->setValue(clampedMilliseconds(position));
    }
    const double durationSeconds = static_cast<double>(duration) / 1000.0;
    const double positionSeconds = static_cast<double>(position) / 1000.0;
    // One style is chosen from both times, so that the two labels use the same format.
    const auto style = PlaybackTimeline::timeStyle(durationSeconds, positionSeconds);
    m_elapsed->setText(PlaybackTimeline::formatted(positionSeconds, style));
    m_total->setText(PlaybackTimeline::formatted(durationSeconds, style));
}

void VideoQuickViewer::showMuted()
{
    // Without an output the button shows sound as on and offers Mute.
    const bool muted = m_output != nullptr && m_output->isMuted();
    m_mute->setIcon(systemImage(muted ? u"speaker.slash.fill"_s : u"speaker.wave.2.fill"_s));
    //: Turns the video's sound back on.
    const QString unmute = tr("Unmute");
    //: Silences the video.
    const QString mute = tr("Mute");
    const QString label = muted ? unmute : mute;
    m_mute->setToolTip(label);
    m_mute->setAccessibleName(label);
}

void VideoQuickViewer::setControlsEnabled(bool enabled)
{
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget *control : {static_cast<QWidget *>(m_playPause), static_cast<QWidget *>(m_slider),
                             static_cast<QWidget *>(m_mute)})
        control->setEnabled(enabled);
}

} // namespace Bifold
