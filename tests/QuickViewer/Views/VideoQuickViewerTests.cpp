/*
 * Drives the video viewer as a user would, with a real widget, sink and QMediaPlayer, on files
 * made for the test. The helpers find a button by its accessible name and click it through the
 * window, while the outcome is read from the player and the viewer. The player does not exist at
 * once, so a test waits for playerChanged before it touches player(). A leak scope is declared
 * ahead of the viewer, so reverse destruction ends the viewer before leak tracking resumes.
 */
#include "QuickViewer/Views/VideoQuickViewer.h"

#include "MediaWaiting.h"
#include "QuickViewer/MediaFixtures.h"
#include "TestSupport/TestTree.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define BIFOLD_LEAK_CHECKS 1
#endif
#endif

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;
using Testing::waitUntil;

// Qt 6.4's video window, drawing without a GPU as it does offscreen, never frees the backing
// store it draws into. While a test's video viewer lives, what the main thread allocates is
// left out of the leak check; the sanitizer still checks every access.
class VideoWindowLeakScope
{
public:
    VideoWindowLeakScope()
    {
#ifdef BIFOLD_LEAK_CHECKS
        // The sanitizer counts these calls per thread and aborts on an enable without a matching
        // disable, so the pair has to stay balanced.
        __lsan_disable();
#endif
    }
    ~VideoWindowLeakScope()
    {
#ifdef BIFOLD_LEAK_CHECKS
        __lsan_enable();
#endif
    }
    // A copy would run the destructor twice for one disable.
    VideoWindowLeakScope(const VideoWindowLeakScope &) = delete;
    VideoWindowLeakScope &operator=(const VideoWindowLeakScope &) = delete;
};

// Two seconds at ten frames a second, red and then blue.
QByteArray testVideo()
{
    std::vector<QColor> colours(10, QColor(Qt::red));
    colours.insert(colours.end(), 10, QColor(Qt::blue));
    // The 64 by 48 size is what the first test expects back from the sink; 20 frames at 10 a
    // second last 2 seconds.
    return Testing::mjpegAvi(colours, QSize(64, 48), 10);
}

QToolButton *button(const QWidget &viewer, const QString &name)
{
    for (QToolButton *candidate : viewer.findChildren<QToolButton *>()) {
        if (candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

void click(QWidget *widget)
{
    // A fatal assertion leaves this function alone, so the calling test goes on after a null
    // widget is reported.
    ASSERT_NE(widget, nullptr);
    // The click goes to the top-level window, not straight to the widget, so Qt's own hit test
    // must find the button. That is why the centre is mapped into window coordinates, and why the
    // viewer must have been shown: before that there is no window handle.
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, centre);
}

bool waitForPlayer(VideoQuickViewer &viewer)
{
    return waitUntil(&viewer, &VideoQuickViewer::playerChanged,
                     [&] { return viewer.player() != nullptr; });
}

TEST(VideoQuickViewer, ShowsTheFirstFramePausedThenPlays)
{
    const VideoWindowLeakScope leakScope;
    const TestTree tree({});
    tree.write("clip.avi", testVideo());
    ASSERT_TRUE(VideoQuickViewer::canView(tree.url("clip.avi")));

    // Outlives the viewer, whose end may still send a frame.
    QVideoFrame frame;
    VideoQuickViewer viewer(tree.url("clip.avi"));
    viewer.resize(480, 360);
    QVideoSink *sink = viewer.videoWidget()->videoSink();
    // Connected before show(), so the first frame cannot slip past; the lambda keeps the latest
    // frame for the checks below.
    QObject::connect(sink, &QVideoSink::videoFrameChanged, &viewer,
                     [&](const QVideoFrame &shown) { frame = shown; });
    viewer.show();
    ASSERT_TRUE(waitForPlayer(viewer));
    QMediaPlayer *player = viewer.player();
    ASSERT_TRUE(waitUntil(sink, &QVideoSink::videoFrameChanged, [&] { return frame.isValid(); }))
        << player->errorString().toStdString();
    EXPECT_EQ(frame.size(), QSize(64, 48));
    EXPECT_EQ(viewer.videoWidget()->aspectRatioMode(), Qt::KeepAspectRatio);
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(player->position(), 0);
    EXPECT_TRUE(viewer.failureMessage().isEmpty());

    click(button(viewer, u"Play"_s));
    // A position past 0 shows that the clip really advances, which the playing state alone would
    // not.
    ASSERT_TRUE(
        waitUntil(player, &QMediaPlayer::positionChanged, [&] { return player->position() > 0; }));
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_NE(button(viewer, u"Pause"_s), nullptr);

    // Hidden, it pauses.
    viewer.hide();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
}

TEST(VideoQuickViewer, AnotherFilePausesAndReplacesThePlayer)
{
    const VideoWindowLeakScope leakScope;
    const TestTree tree({});
    tree.write("first.avi", testVideo());
    tree.write("second.avi", testVideo());

    VideoQuickViewer viewer(tree.url("first.avi"));
    viewer.show();
    ASSERT_TRUE(waitForPlayer(viewer));
    // Changing the file may delete this player; the guarded pointer then turns null instead of
    // dangling.
    const QPointer<QMediaPlayer> first = viewer.player();
    click(button(viewer, u"Play"_s));
    ASSERT_TRUE(waitUntil(first.data(), &QMediaPlayer::playbackStateChanged,
                          [&] { return first->playbackState() == QMediaPlayer::PlayingState; }));

    // The same file leaves the player alone.
    viewer.setUrl(tree.url("first.avi"));
    EXPECT_EQ(viewer.player(), first.data());
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PlayingState);

    viewer.setUrl(tree.url("second.avi"));
    if (!first.isNull())
        EXPECT_EQ(first->playbackState(), QMediaPlayer::PausedState);
    // An old player still in place would satisfy this wait at once, so the comparison below also
    // checks that it was dropped.
    ASSERT_TRUE(waitForPlayer(viewer));
    QMediaPlayer *second = viewer.player();
    EXPECT_NE(second, first.data());
    // While the file loads, a stopped player at position 0 proves nothing, so the checks wait
    // until loading is over.
    ASSERT_TRUE(waitUntil(second, &QMediaPlayer::mediaStatusChanged,
                          [&] { return second->mediaStatus() != QMediaPlayer::LoadingMedia; }));
    EXPECT_NE(second->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(second->position(), 0);
}

TEST(VideoQuickViewer, FilesThatCannotBePlayedShowWhy)
{
    const VideoWindowLeakScope leakScope;
    const TestTree tree({});
    // The noise is the same on every run: byte 0 is 13, byte 1 is 7932 % 251 = 151, and no value
    // exceeds 250.
    QByteArray noise(50'000, '\0');
    for (qsizetype index = 0; index < noise.size(); ++index)
        noise[index] = static_cast<char>((index * 7919 + 13) % 251);
    tree.write("noise.mp4", noise);
    // A plain open of a pipe for reading blocks until a writer comes, and none comes here, so a
    // viewer that waited on it would never report its failure.
    ASSERT_EQ(::mkfifo(tree.path("fifo.mp4").constData(), 0644), 0);

    struct Case
    {
        const char *name;
        QString message;
    };
    const Case cases[] = {
        {"noise.mp4", u"Could not determine type of stream."_s},
        {"fifo.mp4", u"This file could not be played."_s},
        {"missing.mp4", u"This file could not be played."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoQuickViewer viewer(tree.url(c.name));
        viewer.show();
        ASSERT_TRUE(waitUntil(&viewer, &VideoQuickViewer::failed,
                              [&] { return !viewer.failureMessage().isEmpty(); }));
        EXPECT_EQ(viewer.failureMessage(), c.message);
        EXPECT_FALSE(viewer.videoWidget()->isVisible());
        EXPECT_FALSE(viewer.findChild<QSlider *>()->isEnabled());
        EXPECT_FALSE(button(viewer, u"Play"_s)->isEnabled());
    }
}

} // namespace
} // namespace Bifold
