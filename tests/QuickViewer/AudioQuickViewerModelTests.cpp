/*
 * Drives AudioQuickViewerModel with a scripted player and scripted loading, so that no audio
 * device, media file or clock takes part. Script hands the model its two dependencies, a player
 * factory and the loading functions, and keeps a weak pointer to each player made. The tests call
 * the model as the view would, emit the player's signals by hand, and hold metadata reads back
 * with gates to choose the order in which loads end. A Script has to outlive the calls made
 * through its functions, since they capture it.
 */
#include "QuickViewer/AudioQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "QuickViewer/QuickViewerReadError.h"
#include "TestSupport/Coroutines.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// Records what the model asks of its player; the test sends its ticks and notifications.
class ScriptedPlayback final : public AudioPlayback
{
public:
    void play() override { calls.emplace_back("play"); }
    void pause() override { calls.emplace_back("pause"); }
    // Kept apart from the calls, so a test can compare play and pause exactly without the seeks
    // mixed in.
    void seek(double seconds) override { seeks.push_back(seconds); }

    std::vector<std::string> calls;
    std::vector<double> seeks;
};

// A metadata read that returns when the test opens it.
struct Gate
{
    // A promise finishes once, so a gate serves a single read.
    QPromise<void> promise;
    std::optional<AudioFileInfo> info;
    bool fails = false;

    void open(std::optional<AudioFileInfo> result, bool failing = false)
    {
        // The result is stored before the promise finishes, because from then on the waiting read
        // may resume and look at it.
        info = std::move(result);
        fails = failing;
        promise.start();
        promise.finish();
    }
};

// Scripted loading: the open succeeds unless the name says "missing"; each metadata read takes
// the next gate, or answers `immediate` when there is none.
struct Script
{
    // Used from the front, in the order in which metadata reads start, not the order in which the
    // gates open.
    std::vector<std::shared_ptr<Gate>> gates;
    AudioFileInfo immediate{100, {}};
    // The model owns the players. QPointer turns null when one is deleted, so a test can see
    // whether a replaced player still exists.
    std::vector<QPointer<ScriptedPlayback>> players;

    AudioFileLoading loading()
    {
        return {[](FileURL url, std::stop_token) -> QCoro::Task<OpenedAudioFile> {
                    // Thrown inside the coroutine, so the failure reaches the model when it awaits
                    // the open, as a real read error would.
                    if (url.lastPathComponent().contains(u"missing"))
                        throw QuickViewerReadError(u"no"_s);
                    // Two separate opens, because each UniqueFd closes its own descriptor. Nothing
                    // reads from them; they only have to be real.
                    co_return OpenedAudioFile{UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)),
                                              UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC))};
                },
                [this](UniqueFd, std::stop_token) -> QCoro::Task<AudioFileInfo> {
                    if (gates.empty())
                        co_return immediate;
                    // The local copy keeps the gate alive after it leaves the list and for as long
                    // as the read waits.
                    const std::shared_ptr<Gate> gate = gates.front();
                    gates.erase(gates.begin());
                    // After this wait only the local gate is used, not the captured script. That
                    // lets a read finish even when the model that started it has been destroyed.
                    co_await gate->promise.future();
                    if (gate->fails)
                        throw QuickViewerReadError(u"unreadable"_s);
                    // Needs a value, so a gate opened with nullopt must be opened as failing too.
                    co_return *gate->info;
                }};
    }

    AudioQuickViewerModel::PlayerFactory factory()
    {
        return [this](UniqueFd) {
            auto player = std::make_unique<ScriptedPlayback>();
            // Noted before the ownership moves to the model, while the local pointer is still set.
            players.emplace_back(player.get());
            return std::unique_ptr<AudioPlayback>(std::move(player));
        };
    }

    // The player made last. At least one must have been made, and the result is null once that
    // player is deleted.
    [[nodiscard]] ScriptedPlayback *player() const { return players.back().data(); }
};

// No such file is needed: the scripted open only searches the last path component for "missing".
const FileURL song = FileURL::fromPath(u"/music/song.mp3"_s);

enum class Action { play, back, forward, tick, end, press, drag, release };

// One action and the state expected right after it. The steps of a case build on each other, as
// they share one model.
struct Step
{
    Action action;
    double seconds; // for tick and drag
    double currentTime;
    bool isPlaying;
    std::vector<double> seeks; // sent by this step
};

struct Case
{
    const char *name;
    double duration;
    std::vector<Step> steps;
};

TEST(AudioQuickViewerModel, TransportSteps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Positions are clamped: back from 10 aims at -5 and lands on 0, forward from 95 aims at 110
    // and lands on 100. With duration 0 there is no upper limit, so 15, 30 and 500 stand. A tick
    // of -3 shows as 0, while NaN leaves the 40 before it. In the drag case the tick of 20 changes
    // nothing, the drag moves the shown time to 70 without a seek, and the release sends the
    // single seek to 70.
    const Case cases[] = {
        {"back within the first 15 s lands on 0",
         100,
         {{Action::tick, 10, 10, false, {}}, {Action::back, 0, 0, false, {0}}}},
        {"forward near the end lands on the duration",
         100,
         {{Action::tick, 95, 95, false, {}}, {Action::forward, 0, 100, false, {100}}}},
        {"forward is unlimited while the length is unknown",
         0,
         {{Action::forward, 0, 15, false, {15}},
          {Action::forward, 0, 30, false, {30}},
          {Action::tick, 500, 500, false, {}}}},
        {"ticks are limited to the duration, negative ones and NaN are not taken",
         100,
         {{Action::tick, 120, 100, false, {}},
          {Action::tick, -3, 0, false, {}},
          {Action::tick, 40, 40, false, {}},
          {Action::tick, nan, 40, false, {}}}},
        {"play, then the end pauses and rewinds",
         100,
         {{Action::play, 0, 0, true, {}},
          {Action::tick, 60, 60, true, {}},
          {Action::end, 0, 0, false, {0}},
          {Action::play, 0, 0, true, {}}}},
        {"ticks during a drag are ignored, the release seeks once",
         100,
         {{Action::play, 0, 0, true, {}},
          {Action::press, 0, 0, true, {}},
          {Action::tick, 20, 0, true, {}},
          {Action::drag, 70, 70, true, {}},
          {Action::tick, 30, 70, true, {}},
          {Action::release, 0, 70, true, {70}},
          {Action::tick, 71, 71, true, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        // Set before the load, because the metadata read returns this value at once when there are
        // no gates.
        script.immediate.duration = c.duration;
        AudioQuickViewerModel model(script.factory(), script.loading());
        Testing::await(model.task(song));
        ASSERT_EQ(model.duration(), c.duration);
        // Stays valid through the steps, as none of them loads another file or ends in a failure.
        ScriptedPlayback *player = script.player();
        for (const Step &step : c.steps) {
            // Cleared before each step, so the comparison below sees only the seeks this step
            // caused.
            player->seeks.clear();
            switch (step.action) {
            case Action::play:
                model.playPauseButtonTapped();
                break;
            case Action::back:
                // Relative to the model's time, not the player's, so repeated jumps add up even
                // when no tick arrives between them.
                model.seek(model.currentTime() - 15);
                break;
            case Action::forward:
                model.seek(model.currentTime() + 15);
                break;
            case Action::tick:
                Q_EMIT player->timeChanged(step.seconds);
                break;
            case Action::end:
                Q_EMIT player->playbackEnded();
                break;
            case Action::press:
                model.sliderEditingChanged(true);
                break;
            case Action::drag:
                // The path a slider takes while it is held: the shown time follows, and the player
                // hears of it only on release.
                model.setCurrentTime(step.seconds);
                break;
            case Action::release:
                model.sliderEditingChanged(false);
                break;
            }
            // Exact comparison is fine here, since the expected times are small whole numbers that
            // a double holds without rounding.
            EXPECT_EQ(model.currentTime(), step.currentTime) << static_cast<int>(step.action);
            EXPECT_EQ(model.isPlaying(), step.isPlaying) << static_cast<int>(step.action);
            EXPECT_EQ(player->seeks, step.seeks) << static_cast<int>(step.action);
        }
    }
}

TEST(AudioQuickViewerModel, PlayerComesBeforeTheMetadataAndNothingPlaysByItself)
{
    Script script;
    auto gate = std::make_shared<Gate>();
    script.gates.push_back(gate);
    AudioQuickViewerModel model(script.factory(), script.loading());
    // The task runs at once up to the closed gate, so the player can be checked while the length
    // is still outstanding.
    auto task = model.task(song);
    ASSERT_NE(model.player(), nullptr);
    EXPECT_EQ(model.duration(), 0);
    EXPECT_TRUE(script.player()->calls.empty());
    // The transport works before the length is known.
    model.playPauseButtonTapped();
    EXPECT_TRUE(model.isPlaying());

    QImage artwork(4, 3, QImage::Format_RGB32);
    artwork.fill(Qt::red);
    gate->open(AudioFileInfo{42.5, artwork});
    Testing::await(std::move(task));
    EXPECT_EQ(model.duration(), 42.5);
    EXPECT_EQ(model.artwork().size(), QSize(4, 3));
    // Exactly one call, from the button: neither creating the player nor the arrival of the
    // metadata may start or pause it.
    EXPECT_EQ(script.player()->calls, std::vector<std::string>{"play"});
}

TEST(AudioQuickViewerModel, SupersededOrCancelledLoadsChangeNothing)
{
    Script script;
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    script.gates = {first, second};
    AudioQuickViewerModel model(script.factory(), script.loading());

    auto firstTask = model.task(song);
    QPointer<ScriptedPlayback> firstPlayer = script.player();
    auto secondTask = model.task(FileURL::fromPath(u"/music/other.mp3"_s));
    EXPECT_NE(model.player(), firstPlayer.data());
    // The replaced player must still exist here, so that its calls can be read. It is paused when
    // it is replaced, not left to play on until its deletion.
    ASSERT_FALSE(firstPlayer.isNull());
    EXPECT_EQ(firstPlayer->calls, std::vector<std::string>{"pause"});

    // The newer load ends first and the older one after it. The late 99 must not overwrite the 20.
    second->open(AudioFileInfo{20, {}});
    Testing::await(std::move(secondTask));
    first->open(AudioFileInfo{99, {}});
    Testing::await(std::move(firstTask));
    EXPECT_EQ(model.duration(), 20);
    EXPECT_FALSE(model.isUnplayable());

    // A teardown while the metadata is read: the read's result, even a failure, is dropped.
    auto third = std::make_shared<Gate>();
    script.gates = {third};
    auto thirdTask = model.task(song);
    // The gate is still closed, so the failure sent below arrives when the model has already let
    // go of this load.
    model.teardown();
    EXPECT_EQ(model.player(), nullptr);
    third->open(std::nullopt, true);
    Testing::await(std::move(thirdTask));
    EXPECT_FALSE(model.isUnplayable());
    // Zero and not the 20 of the earlier load: old metadata does not survive into the torn down
    // state.
    EXPECT_EQ(model.duration(), 0);

    // The model goes away while a read is pending.
    auto fourth = std::make_shared<Gate>();
    script.gates = {fourth};
    auto gone = std::make_unique<AudioQuickViewerModel>(script.factory(), script.loading());
    auto fourthTask = gone->task(song);
    // The pending coroutine outlives its model. It must notice that after the wait and end without
    // touching members; the await below shows that it still completes.
    gone.reset();
    fourth->open(AudioFileInfo{5, {}});
    Testing::await(std::move(fourthTask));
}

TEST(AudioQuickViewerModel, FailuresMakeTheFileUnplayable)
{
    Script script;
    AudioQuickViewerModel model(script.factory(), script.loading());

    // The file does not open: no player is made.
    Testing::await(model.task(FileURL::fromPath(u"/music/missing.mp3"_s)));
    EXPECT_TRUE(model.isUnplayable());
    // The factory was never called, so opening comes before the player is made.
    EXPECT_TRUE(script.players.empty());

    // The metadata cannot be read: the player goes.
    auto gate = std::make_shared<Gate>();
    script.gates = {gate};
    auto task = model.task(song);
    // Starting a new load clears the failure of the previous one before its own outcome is known.
    EXPECT_FALSE(model.isUnplayable());
    gate->open(std::nullopt, true);
    Testing::await(std::move(task));
    EXPECT_TRUE(model.isUnplayable());
    EXPECT_EQ(model.player(), nullptr);

    // The player cannot play the file, and says so twice: the model acts once.
    Testing::await(model.task(song));
    // The only gate was used up by the load before, so this one got the immediate answer and has a
    // live player.
    ASSERT_FALSE(model.isUnplayable());
    model.playPauseButtonTapped();
    QPointer<ScriptedPlayback> player = script.player();
    // Attached after the load, so it counts only the changes caused by the two failures.
    QSignalSpy unplayable(&model, &AudioQuickViewerModel::isUnplayableChanged);
    Q_EMIT player->playbackFailed();
    Q_EMIT player->playbackFailed();
    EXPECT_EQ(unplayable.count(), 1);
    EXPECT_TRUE(model.isUnplayable());
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.player(), nullptr);
    // Reads the player after the model dropped it, so it must not be deleted while its own signal
    // is being handled. The single pause shows that the second failure had no effect.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"play", "pause"}));
    model.playPauseButtonTapped(); // no player: nothing happens
    EXPECT_FALSE(model.isPlaying());
}

TEST(AudioQuickViewerModel, SettersNotifyOnlyOnChange)
{
    Script script;
    AudioQuickViewerModel model(script.factory(), script.loading());
    Testing::await(model.task(song));
    // Created after the load, so time changes made while loading are not counted. Of two equal
    // ticks only the first changes 0 to 5 and notifies.
    QSignalSpy current(&model, &AudioQuickViewerModel::currentTimeChanged);
    Q_EMIT script.player()->timeChanged(5);
    Q_EMIT script.player()->timeChanged(5);
    EXPECT_EQ(current.count(), 1);
}

} // namespace
} // namespace Bifold
