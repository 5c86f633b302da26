/*
 * Builds a player page and an unavailable page and keeps them in step with an
 * AudioQuickViewerModel. Buttons and slider call the model; its change signals lead back to small
 * show functions that read the model's state again. Showing the widget starts a load and a
 * non-spontaneous hide tears it down, with m_needsLoading deciding whether a show event has to
 * load. The slider counts milliseconds, the model seconds.
 */
#include "AudioQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/SystemImage.h"
#include "QuickViewer/PlaybackTimeline.h"
#include "QuickViewer/Views/MediaAudioPlayback.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

constexpr int placeholderSide = 180;
constexpr double skipSeconds = 15;

// The artwork scaled to fit all the space it is given, or the note symbol in the secondary
// colour, never larger than 180 points square.
class AudioArtworkView final : public QWidget
{
public:
    explicit AudioArtworkView(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(48, 48);
        // Gives the view its placeholder name for screen readers before any artwork arrives.
        setImage({});
    }

    void setImage(QImage image)
    {
        m_image = std::move(image);
        //: Placeholder shown when an MP3 has no album artwork.
        const QString music = AudioQuickViewer::tr("Music");
        //: Album artwork embedded in the MP3.
        const QString artwork = AudioQuickViewer::tr("Artwork");
        setAccessibleName(m_image.isNull() ? music : artwork);
        update();
    }

    [[nodiscard]] QSize sizeHint() const override { return {placeholderSide, placeholderSide}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_image.isNull()) {
            // Small artwork is enlarged too. A 600 by 300 image in a 200 by 200 view becomes 200
            // by 100, centred with 50 free above and below.
            const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), fitted);
            target.moveCenter(rect().center());
            painter.drawImage(target, m_image);
            return;
        }
        // The shortest of the three wins: a view 300 wide and 120 high gets a symbol of 120, a
        // larger view stops at 180.
        const int side = std::min({width(), height(), placeholderSide});
        QRect target(0, 0, side, side);
        target.moveCenter(rect().center());
        // The symbol as a mask, filled with the secondary colour whatever colours it has.
        QPixmap symbol =
            systemImage(u"music.note"_s).pixmap(target.size(), devicePixelRatioF(), QIcon::Normal);
        QPainter tint(&symbol);
        // SourceIn keeps the symbol's alpha and takes the colour from the fill, so its transparent
        // parts stay transparent.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(symbol.rect(), palette().color(QPalette::PlaceholderText));
        // Painting on the pixmap has to end before the pixmap is itself drawn from.
        tint.end();
        painter.drawPixmap(target, symbol);
    }

private:
    QImage m_image;
};

// The file name as plain text on at most two centred lines, the second cut with an ellipsis.
class TwoLineNameLabel final : public PlainTextLabel
{
public:
    TwoLineNameLabel(QString name, QWidget *parent)
        : PlainTextLabel(parent)
        , m_name(std::move(name))
    {
        setAlignment(Qt::AlignCenter);
        // Screen readers get the whole name, as the shown text may be cut.
        setAccessibleName(m_name);
        // The ignored width lets the layout alone decide it, so a long name wraps instead of
        // widening the player.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layOut();
    }

    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {0, PlainTextLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PlainTextLabel::resizeEvent(event);
        // Wrapping depends on the width alone, so a change of height needs no new layout.
        if (event->size().width() != event->oldSize().width())
            layOut();
    }

    void changeEvent(QEvent *event) override
    {
        PlainTextLabel::changeEvent(event);
        // The viewer sets its bold font after construction; wider glyphs can move the line break,
        // so the name is laid out again.
        if (event->type() == QEvent::FontChange)
            layOut();
    }

private:
    // QTextLayout finds where the first line ends at the current width; the label then gets that
    // line and the elided rest, joined by a line break. It starts from m_name each time, not from
    // the shown text, so a name that was cut comes back whole when the label widens.
    void layOut()
    {
        const int available = std::max(width(), 1);
        // A line break in a name is kept as one: the layout breaks there too.
        QString name = m_name;
        name.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(name, font());
        QTextOption option;
        // A file name can be one long word with no boundary that fits, so a break inside it must
        // be possible.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(available);
        // The first line needs its width before this call, because the second line starts where
        // the first one ended. An invalid second line means the whole name fitted on the first.
        QTextLine second = layout.createLine();
        if (second.isValid())
            second.setLineWidth(available);
        layout.endLayout();
        if (!second.isValid()) {
            setText(name.trimmed());
            return;
        }
        const QString firstLine = name.mid(first.textStart(), first.textLength()).trimmed();
        // The rest runs to the end of the name, not of the second line, so text that would need a
        // third line is what the ellipsis replaces.
        const QString rest = name.mid(second.textStart()).trimmed();
        setText(firstLine + u'\n' + fontMetrics().elidedText(rest, Qt::ElideRight, available));
    }

    QString m_name;
};

// The button shows only an icon, so the label serves as both its tooltip and its accessible name.
QToolButton *transportButton(const QString &symbol, const QString &label, int iconSide,
                             QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(systemImage(symbol));
    button->setIconSize(QSize(iconSide, iconSide));
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

// The slider counts milliseconds in an int; NaN and negative values are 0.
int milliseconds(double seconds)
{
    // The comparison is false for NaN, so one test covers it and the negatives. The cap comes
    // before the conversion, which could not hold a larger value: infinity gives INT_MAX, and
    // 2.0006 seconds gives 2001.
    const double value = seconds > 0 ? std::min(seconds * 1000, double{INT_MAX}) : 0;
    return static_cast<int>(std::lround(value));
}

} // namespace

AudioQuickViewer::AudioQuickViewer(FileURL url, QWidget *parent)
    : AudioQuickViewer(std::move(url), &MediaAudioPlayback::make, AudioFileLoading::live(), parent)
{}

AudioQuickViewer::AudioQuickViewer(FileURL url, AudioQuickViewerModel::PlayerFactory makePlayer,
                                   AudioFileLoading loading, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<AudioQuickViewerModel>(std::move(makePlayer), std::move(loading)))
{
    m_pages = new QStackedLayout(this);

    m_player = new QWidget(this);
    auto *layout = new QVBoxLayout(m_player);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto *artworkStack = new QVBoxLayout;
    artworkStack->setSpacing(12);
    m_artwork = new AudioArtworkView(m_player);
    artworkStack->addWidget(m_artwork, 1);
    auto *name = new TwoLineNameLabel(m_url.lastPathComponent(), m_player);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    artworkStack->addWidget(name);
    layout->addLayout(artworkStack, 1);

    // Icons follow the font: a height of 16 gives 24 for the skip buttons and 32 for play.
    const int iconSide = fontMetrics().height() * 3 / 2;
    auto *transport = new QHBoxLayout;
    transport->setSpacing(28);
    transport->addStretch(1);
    //: Moves playback backward by 15 seconds.
    auto *back = transportButton(u"gobackward.15"_s, tr("Back 15 seconds"), iconSide, m_player);
    transport->addWidget(back);
    //: Starts playback.
    m_playPause = transportButton(u"play.fill"_s, tr("Play"), iconSide * 4 / 3, m_player);
    transport->addWidget(m_playPause);
    //: Moves playback forward by 15 seconds.
    auto *forward =
        transportButton(u"goforward.15"_s, tr("Forward 15 seconds"), iconSide, m_player);
    transport->addWidget(forward);
    transport->addStretch(1);
    layout->addLayout(transport);

    auto *timeline = new QVBoxLayout;
    timeline->setSpacing(4);
    m_slider = new QSlider(Qt::Horizontal, m_player);
    //: Playback position slider.
    m_slider->setAccessibleName(tr("Position"));
    // An arrow key moves one second; a page key moves fifteen, like the skip buttons.
    m_slider->setSingleStep(1000);
    m_slider->setPageStep(15000);
    timeline->addWidget(m_slider);
    auto *times = new QHBoxLayout;
    m_elapsed = new PlainTextLabel(m_player);
    m_total = new PlainTextLabel(m_player);
    for (QLabel *label : {m_elapsed, m_total}) {
        QFont caption = label->font();
        // A font sized in pixels reports a point size of -1 and keeps its size.
        if (caption.pointSizeF() > 0)
            caption.setPointSizeF(caption.pointSizeF() * 0.85);
        label->setFont(caption);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_total);
    timeline->addLayout(times);
    layout->addLayout(timeline);
    // The first page added becomes the current one, so the player shows until the model reports a
    // failure.
    m_pages->addWidget(m_player);

    //: Shown when an MP3 cannot be opened.
    m_unavailable =
        new ContentUnavailableView(u"music.note"_s, tr("This file could not be played."), {}, this);
    m_pages->addWidget(m_unavailable);

    // The model is a member and so is destroyed before the child widgets. As the receiver of these
    // connections it takes them with it, and no late signal from a button or the slider reaches
    // the captured pointer.
    AudioQuickViewerModel *model = m_model.get();
    connect(back, &QToolButton::clicked, model,
            [model] { model->seek(model->currentTime() - skipSeconds); });
    connect(forward, &QToolButton::clicked, model,
            [model] { model->seek(model->currentTime() + skipSeconds); });
    connect(m_playPause, &QToolButton::clicked, model,
            &AudioQuickViewerModel::playPauseButtonTapped);
    // A drag is one edit in three signals: the press opens it, each move sets the time, the
    // release closes it. Position 42500 becomes 42.5 seconds.
    connect(m_slider, &QSlider::sliderPressed, model,
            [model] { model->sliderEditingChanged(true); });
    connect(m_slider, &QSlider::sliderReleased, model,
            [model] { model->sliderEditingChanged(false); });
    connect(m_slider, &QSlider::sliderMoved, model,
            [model](int position) { model->setCurrentTime(position / 1000.0); });
    // A click on the groove or a key moves the slider without a drag: one whole edit.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        // A drag triggers actions as well; those are left to the three connections above.
        if (action == QAbstractSlider::SliderNoAction || m_slider->isSliderDown())
            return;
        // The action is signalled before value() changes, so the new place is read from
        // sliderPosition(). A page step from 20000 gives 35000 here, a seek to 35 seconds.
        m_model->seek(m_slider->sliderPosition() / 1000.0);
    });

    // The artwork class is local to this file, so the member is a plain QWidget; the cast holds
    // because the constructor puts nothing else there.
    connect(model, &AudioQuickViewerModel::artworkChanged, this,
            [this] { static_cast<AudioArtworkView *>(m_artwork)->setImage(m_model->artwork()); });
    connect(model, &AudioQuickViewerModel::isPlayingChanged, this, &AudioQuickViewer::showPlaying);
    // Time and duration share one handler, since the slider's range and the time format depend on
    // both.
    connect(model, &AudioQuickViewerModel::currentTimeChanged, this,
            &AudioQuickViewer::showTimeline);
    connect(model, &AudioQuickViewerModel::durationChanged, this, &AudioQuickViewer::showTimeline);
    connect(model, &AudioQuickViewerModel::isUnplayableChanged, this,
            &AudioQuickViewer::showUnplayable);
    // Fills the slider and both labels before the model has signalled anything.
    showTimeline();
    // Focus given to the viewer goes to the play button, so the keyboard works it at once.
    setFocusProxy(m_playPause);
}

AudioQuickViewer::~AudioQuickViewer() = default;

bool AudioQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void AudioQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring a minimized window shows the widget again without a teardown before it; the player
    // that is still running must be kept.
    if (!m_needsLoading)
        return;
    m_needsLoading = false;
    // The load runs on by itself; teardown() or destroying the model stops it.
    (void)m_model->task(m_url);
}

void AudioQuickViewer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimized window hides its widgets spontaneously; the music goes on then.
    if (event->spontaneous())
        return;
    // These two belong together: without the flag, the next show would present a model that was
    // torn down.
    m_model->teardown();
    m_needsLoading = true;
}

void AudioQuickViewer::showUnplayable()
{
    // Reads the state instead of assuming a failure, so a change back to playable returns to the
    // player page.
    m_pages->setCurrentWidget(m_model->isUnplayable() ? static_cast<QWidget *>(m_unavailable)
                                                      : m_player);
}

void AudioQuickViewer::showPlaying()
{
    const bool playing = m_model->isPlaying();
    // Icon and label name what a click will do, not the present state: pause while playing.
    m_playPause->setIcon(systemImage(playing ? u"pause.fill"_s : u"play.fill"_s));
    //: Stops playback.
    const QString pause = tr("Pause");
    //: Starts playback.
    const QString play = tr("Play");
    m_playPause->setToolTip(playing ? pause : play);
    m_playPause->setAccessibleName(playing ? pause : play);
}

void AudioQuickViewer::showTimeline()
{
    const double duration = m_model->duration();
    const double current = m_model->currentTime();
    {
        // While the handle is held, setValue() can emit sliderMoved, which would write the time
        // back into the model.
        const QSignalBlocker blocker(m_slider);
        // The range goes first because setValue() clamps to it: with an old maximum of 0, a time
        // of 5 seconds would end up at 0.
        m_slider->setRange(0, milliseconds(PlaybackTimeline::upperBound(duration, current)));
        m_slider->setValue(milliseconds(current));
    }
    // One style, chosen from both values, keeps the elapsed and total times in the same format.
    const PlaybackTimeline::TimeStyle style = PlaybackTimeline::timeStyle(duration, current);
    m_elapsed->setText(PlaybackTimeline::formatted(current, style));
    m_total->setText(PlaybackTimeline::formatted(duration, style));
}

} // namespace Bifold
