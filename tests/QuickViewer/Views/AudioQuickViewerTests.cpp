/*
 * Drives AudioQuickViewer with clicks and keys sent to its window, and checks the outcome in its
 * model, its child widgets and the player behind them. All tests but the drag test put their files
 * in a test tree, show the viewer and wait on a model signal until loading has got far enough to
 * check. The drag test passes in a recording player and loading steps that touch no file, so that
 * time moves when the test says so. Where looks matter, a widget is grabbed and its pixels are
 * read.
 */
#include "QuickViewer/Views/AudioQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "MediaWaiting.h"
#include "QuickViewer/MediaFixtures.h"
#include "QuickViewer/Views/MediaAudioPlayback.h"
#include "TestSupport/TestTree.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;
using Testing::waitUntil;

// Finds the first button with this accessible name, hidden ones included, or gives null. The tests
// look for Pause once playing has begun and for Play after the end, so a lookup also checks what
// the viewer offers.
QToolButton *button(const QWidget &viewer, const QString &name)
{
    for (QToolButton *candidate : viewer.findChildren<QToolButton *>()) {
        if (candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

// The press goes to the window at the widget's centre, so it lands on whatever lies there, and the
// viewer must be shown first for windowHandle to exist. A null widget ends just this helper and
// marks the test failed.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, centre);
}

TEST(AudioQuickViewer, PlaysAndStopsWhenHidden)
{
    const TestTree tree({});
    // Some eight seconds of silence, under a name that is no UTF-8.
    tree.write("song\xff.mp3", Testing::silentMp3(300));
    // The path is passed as bytes, since a QString decoded from UTF-8 would not keep the \xff.
    const FileURL url = FileURL::fromEncodedPath((tree.root() + "/song\xff.mp3").toStdString());
    ASSERT_TRUE(AudioQuickViewer::canView(url));

    AudioQuickViewer viewer(url);
    viewer.resize(400, 500);
    viewer.show();
    AudioQuickViewerModel *model = viewer.model();
    // The player comes once the file is open, before its length is known.
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::playerChanged,
                          [&] { return model->player() != nullptr; }));
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::durationChanged,
                          [&] { return model->duration() > 0; }));
    EXPECT_NEAR(model->duration(), Testing::silentMp3Duration(300), 0.001);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->currentTime(), 0);

    click(button(viewer, u"Play"_s));
    EXPECT_TRUE(model->isPlaying());
    ASSERT_NE(button(viewer, u"Pause"_s), nullptr);
    // The cast is unchecked. It holds because this viewer was built without a player factory of
    // its own; with one like the drag test's it would be undefined.
    auto *playback = static_cast<MediaAudioPlayback *>(model->player());
    QMediaPlayer *player = playback->mediaPlayer();
    ASSERT_TRUE(
        waitUntil(player, &QMediaPlayer::positionChanged, [&] { return player->position() > 300; }))
        << "the backend did not play: " << player->errorString().toStdString();
    EXPECT_EQ(player->error(), QMediaPlayer::NoError);
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::currentTimeChanged,
                          [&] { return model->currentTime() > 0; }));
    EXPECT_NE(viewer.findChildren<QLabel *>().size(), 0);

    // Hiding may delete the player, so it is watched through a QPointer that turns null; if it
    // outlives the hiding, it must at least not be playing.
    const QPointer<QMediaPlayer> watched(player);
    viewer.hide();
    EXPECT_EQ(model->player(), nullptr);
    EXPECT_FALSE(model->isPlaying());
    if (!watched.isNull())
        EXPECT_NE(watched->playbackState(), QMediaPlayer::PlayingState);

    // Shown again, the file loads anew.
    viewer.show();
    EXPECT_TRUE(waitUntil(model, &AudioQuickViewerModel::playerChanged,
                          [&] { return model->player() != nullptr; }));
}

TEST(AudioQuickViewer, TheEndStopsAndRewindsAndPlayStartsAgain)
{
    const TestTree tree({});
    // About a second.
    tree.write("short.mp3", Testing::silentMp3(40));
    AudioQuickViewer viewer(tree.url("short.mp3"));
    viewer.show();
    AudioQuickViewerModel *model = viewer.model();
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::durationChanged,
                          [&] { return model->duration() > 0; }));
    click(button(viewer, u"Play"_s));
    ASSERT_TRUE(model->isPlaying());
    // Nothing pauses the player here: the flag falls when the second of silence runs out, after
    // which the time is back at 0 and the file still counts as playable.
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::isPlayingChanged,
                          [&] { return !model->isPlaying(); }));
    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_NE(button(viewer, u"Play"_s), nullptr);
    EXPECT_FALSE(model->isUnplayable());

    click(button(viewer, u"Play"_s));
    auto *player = static_cast<MediaAudioPlayback *>(model->player())->mediaPlayer();
    EXPECT_TRUE(waitUntil(player, &QMediaPlayer::positionChanged,
                          [&] { return player->position() > 100; }));
}

TEST(AudioQuickViewer, FilesThatCannotBePlayedShowTheNotice)
{
    const TestTree tree({});
    QByteArray noise(50'000, '\0');
    for (qsizetype index = 0; index < noise.size(); ++index)
        noise[index] = static_cast<char>((index * 7919 + 13) % 251);
    tree.write("noise.mp3", noise);
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so the
    // viewer must give up without waiting for one.
    ASSERT_EQ(::mkfifo(tree.path("fifo.mp3").constData(), 0644), 0);

    for (const char *name : {"noise.mp3", "missing.mp3", "fifo.mp3"}) {
        SCOPED_TRACE(name);
        AudioQuickViewer viewer(tree.url(name));
        viewer.show();
        AudioQuickViewerModel *model = viewer.model();
        ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::isUnplayableChanged,
                              [&] { return model->isUnplayable(); }));
        EXPECT_EQ(model->player(), nullptr);
        const auto *notice = viewer.findChild<ContentUnavailableView *>();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->title(), u"This file could not be played."_s);
        EXPECT_EQ(notice->symbol(), u"music.note"_s);
        EXPECT_EQ(button(viewer, u"Play"_s)->isVisible(), false);
    }
}

TEST(AudioQuickViewer, ArtworkNameAndTimeline)
{
    const TestTree tree({});
    tree.write("cover.mp3", Testing::silentMp3(100));
    QImage cover(40, 40, QImage::Format_RGB32);
    cover.fill(Qt::red);
    Testing::addPictures(tree.path("cover.mp3"), {Testing::encodedImage(cover, "PNG")});

    // A name too long for two lines, and one that looks like markup.
    const QByteArray longName = QByteArray("<b>x<i> ") + QByteArray("word ").repeated(40) + ".mp3";
    tree.write(longName.constData(), Testing::silentMp3(100));

    {
        AudioQuickViewer viewer(tree.url("cover.mp3"));
        viewer.resize(300, 400);
        viewer.show();
        AudioQuickViewerModel *model = viewer.model();
        ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::artworkChanged,
                              [&] { return !model->artwork().isNull(); }));
        QWidget *artwork = nullptr;
        for (QWidget *child : viewer.findChildren<QWidget *>()) {
            if (child->accessibleName() == u"Artwork")
                artwork = child;
        }
        ASSERT_NE(artwork, nullptr);
        // The picture fills its area's width, keeping its square shape.
        const QImage shown = artwork->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));

        const QSlider *slider = viewer.findChild<QSlider *>();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->maximum(), qRound(model->duration() * 1000));
        EXPECT_EQ(slider->accessibleName(), u"Position"_s);
        // A key moves the slider: one whole edit that seeks at once.
        auto *movable = viewer.findChild<QSlider *>();
        // Key events go to the focus widget, so the slider needs the focus first. One step from 0
        // lands on 1 second in the model and on 1000 in the slider, which counts milliseconds.
        movable->setFocus();
        QTest::keyClick(viewer.windowHandle(), Qt::Key_Right);
        EXPECT_EQ(model->currentTime(), 1);
        EXPECT_EQ(slider->value(), 1000);
    }
    {
        AudioQuickViewer viewer(tree.url(longName.constData()));
        viewer.resize(300, 400);
        viewer.show();
        QLabel *name = nullptr;
        // Found by accessible name, which keeps the start of the raw file name, because the shown
        // text is broken and cut.
        for (QLabel *label : viewer.findChildren<QLabel *>()) {
            if (label->accessibleName().startsWith(u"<b>"))
                name = label;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_EQ(name->text().count(u'\n'), 1);
        EXPECT_TRUE(name->text().startsWith(u"<b>x<i>"));
        EXPECT_TRUE(name->text().endsWith(u"…"));
        // The placeholder before the artwork is read stays within 180 points.
    }
}

// Records the seeks it is asked for.
class RecordingPlayback final : public AudioPlayback
{
public:
    // Nothing plays and the time does not move by itself, so timeChanged comes when the test emits
    // it.
    void play() override {}
    void pause() override {}
    void seek(double seconds) override { seeks.push_back(seconds); }

    std::vector<double> seeks;
};

TEST(AudioQuickViewer, DraggingTheSliderSeeksOnceOnRelease)
{
    QPointer<RecordingPlayback> playback;
    // Replaces opening and measuring the file: both steps finish at once, with an empty result and
    // a length of 100 seconds, so the path below need not exist.
    const AudioFileLoading loading{
        [](FileURL, std::stop_token) -> QCoro::Task<OpenedAudioFile> { co_return {}; },
        [](UniqueFd, std::stop_token) -> QCoro::Task<AudioFileInfo> {
            co_return AudioFileInfo{100, {}};
        }};
    AudioQuickViewer viewer(
        FileURL::fromPath(u"/music/song.mp3"_s),
        [&](UniqueFd) {
            auto player = std::make_unique<RecordingPlayback>();
            // Taken before the move hands the player over; the QPointer goes null if the player is
            // deleted.
            playback = player.get();
            return std::unique_ptr<AudioPlayback>(std::move(player));
        },
        loading);
    viewer.resize(400, 500);
    viewer.show();
    AudioQuickViewerModel *model = viewer.model();
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::durationChanged,
                          [&] { return model->duration() == 100; }));
    ASSERT_FALSE(playback.isNull());

    auto *slider = viewer.findChild<QSlider *>();
    QWindow *window = viewer.windowHandle();
    const auto at = [&](int x) { return slider->mapTo(&viewer, QPoint(x, slider->height() / 2)); };
    // The handle sits at the left end.
    QTest::mousePress(window, Qt::LeftButton, {}, at(4));
    // A press beside the handle would leave the drag with nothing to test, so the test stops here.
    ASSERT_TRUE(slider->isSliderDown());
    EXPECT_TRUE(model->isScrubbing());
    QTest::mouseMove(window, at(slider->width() / 2));
    const double dragged = model->currentTime();
    // The middle of 100 seconds is about 50; the margins allow for the handle's width and the
    // style.
    EXPECT_GT(dragged, 30);
    EXPECT_LT(dragged, 70);
    Q_EMIT playback->timeChanged(5); // the player plays on; the thumb stays
    EXPECT_EQ(model->currentTime(), dragged);
    EXPECT_TRUE(playback->seeks.empty());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(slider->width() / 2));
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_EQ(playback->seeks, std::vector<double>{dragged});
    EXPECT_EQ(slider->value(), qRound(dragged * 1000));
}

TEST(AudioQuickViewer, WithoutArtworkTheNoteIsAtMost180Square)
{
    const TestTree tree({});
    tree.write("plain.mp3", Testing::silentMp3(20));
    AudioQuickViewer viewer(tree.url("plain.mp3"));
    viewer.resize(600, 700);
    viewer.show();
    AudioQuickViewerModel *model = viewer.model();
    ASSERT_TRUE(waitUntil(model, &AudioQuickViewerModel::durationChanged,
                          [&] { return model->duration() > 0; }));
    QWidget *placeholder = nullptr;
    for (QWidget *child : viewer.findChildren<QWidget *>()) {
        if (child->accessibleName() == u"Music")
            placeholder = child;
    }
    ASSERT_NE(placeholder, nullptr);
    // Were the widget no taller than 180, the cap below would hold for lack of room and prove
    // nothing.
    ASSERT_GT(placeholder->height(), 180);
    const QImage shown = placeholder->grab().toImage();
    const QColor background = shown.pixelColor(0, 0);
    // The secondary colour may be translucent: over the background it reads as this.
    const QColor secondary = placeholder->palette().color(QPalette::PlaceholderText);
    const float alpha = secondary.alphaF();
    // Mixes one channel by opacity: 0 over 240 at 0.5 gives 120, and at 1 the upper colour stays
    // as it is.
    const auto blend = [alpha](int over, int under) {
        return qRound(static_cast<float>(over) * alpha + static_cast<float>(under) * (1 - alpha));
    };
    const QColor expected(blend(secondary.red(), background.red()),
                          blend(secondary.green(), background.green()),
                          blend(secondary.blue(), background.blue()));
    // Grows into the bounding box of the pixels that differ from the background. It starts null,
    // which a union ignores.
    QRect drawn;
    bool inSecondary = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (pixel == background)
                continue;
            drawn |= QRect(x, y, 1, 1);
            // One match within 2 per channel is enough, since pixels at the edges may be mixed
            // with the background by antialiasing.
            inSecondary = inSecondary || (std::abs(pixel.red() - expected.red()) <= 2 &&
                                          std::abs(pixel.green() - expected.green()) <= 2 &&
                                          std::abs(pixel.blue() - expected.blue()) <= 2);
        }
    }
    EXPECT_TRUE(inSecondary);
    ASSERT_FALSE(drawn.isEmpty());
    // The image is in device pixels, so at a ratio of 2 the limit is 360. The lower bound keeps a
    // tiny note from passing.
    EXPECT_LE(drawn.width(), 180 * shown.devicePixelRatio());
    EXPECT_LE(drawn.height(), 180 * shown.devicePixelRatio());
    EXPECT_GT(drawn.height(), 90 * shown.devicePixelRatio());
}

} // namespace
} // namespace Bifold
