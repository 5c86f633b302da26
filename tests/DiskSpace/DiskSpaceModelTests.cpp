/*
 * Drives a disk space report and checks its items, rows, cursor, marks, summary and progress. A
 * run begins when task() calls the scan function given to the model; events from the returned
 * stream are then applied when the waiting run resumes. Most tests here play the scan themselves
 * through ScriptedScan: start a run, send events to the newest one, then deliver them or await the
 * end. A few use real folders, where listing errors, file names and stopping matter. Opening a
 * folder or going back changes the model at once, but its contents arrive with the next call of
 * task().
 */
#include "DiskSpace/DiskSpaceModel.h"

#include "DiskSpace/DiskSpaceScan.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Bifold {
namespace {

using Continuation = AsyncStream<DiskSpaceEvent>::Continuation;

// The tests that use this path script their scans, so nothing has to exist there.
const QString root = u"/reports/root"_qs;

// A scan driven by the test: every run the model starts is recorded with its folder, its flag
// and the producer's end of its stream.
struct ScriptedScan
{
    struct Run
    {
        FileURL directory;
        std::shared_ptr<DiskSpaceCancellation> cancellation;
        Continuation continuation;
    };
    // Shared with the function that scan() returns, so runs started by the model show up here
    // although the model holds its own copy of that function.
    std::shared_ptr<std::vector<Run>> runs = std::make_shared<std::vector<Run>>();

    [[nodiscard]] DiskSpaceModel::Scan scan() const
    {
        return [runs = runs](const FileURL &directory,
                             std::shared_ptr<DiskSpaceCancellation> cancellation) {
            // On a frozen clock the model takes everything delivered in one turn, however slow
            // the machine, so that deliver() can be followed by expectations.
            auto [stream, continuation] = AsyncStream<DiskSpaceEvent>::make(
                [] { return AsyncStream<DiskSpaceEvent>::TimePoint(); });
            // The test keeps the sending end and the model gets the stream. Appending may move the
            // stored runs, so a reference from last() must not be held across the start of another
            // run.
            runs->push_back(Run{directory, std::move(cancellation), continuation});
            return std::move(stream);
        };
    }
    // Needs at least one started run, as back() of an empty vector is undefined.
    [[nodiscard]] Run &last() const { return runs->back(); }
};

// The id is the folder, a slash and the name, so "x" in "/reports/root/sub" becomes
// "/reports/root/sub/x". The unread count travels beside the item in the event, and the model
// later shows it as the item's unreadCount.
DiskSpaceEvent item(const QString &folder, const QString &name, int64_t size,
                    bool isDirectory = false, int unread = 0)
{
    return DiskSpaceEvent::makeItem(
        DiskSpaceItem{folder + u'/' + name, name, isDirectory, false, size, 0}, unread);
}

DiskSpaceEvent item(const QString &name, int64_t size, bool isDirectory = false)
{
    return item(root, name, size, isDirectory);
}

// Resumes the model's waiting run, which then applies everything the script sent so far.
void deliver()
{
    // Handles what is posted at this moment and returns without waiting, so a test can look at the
    // model in the middle of a run.
    QCoreApplication::sendPostedEvents();
}

// The events go to the newest run, even when an older one is still open. With finish left true the
// stream ends after them, so an empty list just ends the run.
void send(const ScriptedScan &scripted, const std::vector<DiskSpaceEvent> &events,
          bool finish = true)
{
    for (const DiskSpaceEvent &event : events)
        scripted.last().continuation.send(event);
    if (finish)
        scripted.last().continuation.finish();
}

// One whole run of the model with these events.
void runScripted(DiskSpaceModel &model, const ScriptedScan &scripted,
                 const std::vector<DiskSpaceEvent> &events)
{
    // The task has to start first: it calls the scan, and that call records the run send() writes
    // to.
    QCoro::Task<> task = model.task();
    send(scripted, events);
    Testing::await(std::move(task));
}

QStringList names(const DiskSpaceModel &model)
{
    QStringList result;
    for (const DiskSpaceItem &entry : model.items())
        result.append(entry.name);
    return result;
}

// Unlike names(), this includes the parent row, whose id is "..".
QStringList rowIDs(const DiskSpaceModel &model)
{
    QStringList result;
    for (const DiskSpaceEntry &row : model.rows())
        result.append(row.id);
    return result;
}

// Must build ids the same way as item() does, since cursor and marks are compared by id.
QString id(const QString &name)
{
    return root + u'/' + name;
}

QString subID(const QString &name)
{
    return id(u"sub"_qs) + u'/' + name;
}

// Opens the folder "sub" of the root, so that the report shows a parent row.
void descendIntoSub(DiskSpaceModel &model, const ScriptedScan &scripted)
{
    // On return the model stands in "sub" with no run started for it, so the caller has to script
    // one before there are items to work with.
    runScripted(model, scripted, {DiskSpaceEvent::makeChildCount(1), item(u"sub"_qs, 1, true)});
    model.setCursorID(id(u"sub"_qs));
    model.openCursor();
}

TEST(DiskSpaceModel, InsertsEachItemAtItsSortedPlace)
{
    // Items are ordered by size, largest first, and then by name. The arrivals are given out of
    // order so that a model that just appended them would fail.
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, int64_t>> arrivals;
        QStringList expected;
    };
    const Case cases[] = {
        {"equal sizes sort by name",
         {{u"b"_qs, 10}, {u"c"_qs, 10}, {u"a"_qs, 10}},
         {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"larger above, smaller below the ties",
         {{u"b"_qs, 10}, {u"c"_qs, 10}, {u"a"_qs, 10}, {u"big"_qs, 11}, {u"small"_qs, 9}},
         {u"big"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"small"_qs}},
        {"numbers in names by value",
         {{u"file10"_qs, 5}, {u"file2"_qs, 5}, {u"file1"_qs, 5}},
         {u"file1"_qs, u"file2"_qs, u"file10"_qs}},
        // Case is ignored first, yet still orders names that differ in nothing else, so the
        // report does not depend on the order the folder lists them in.
        {"names equal but for case",
         {{u"READ"_qs, 5}, {u"Read"_qs, 5}, {u"read"_qs, 5}, {u"Real"_qs, 5}},
         {u"read"_qs, u"Read"_qs, u"READ"_qs, u"Real"_qs}},
        {"names equal but for case, arriving the other way round",
         {{u"read"_qs, 5}, {u"Read"_qs, 5}, {u"READ"_qs, 5}},
         {u"read"_qs, u"Read"_qs, u"READ"_qs}},
        {"names equal but for width",
         {{u"\uff52ead"_qs, 5}, {u"read"_qs, 5}},
         {u"read"_qs, u"\uff52ead"_qs}},
        {"size decides before name", {{u"a"_qs, 1}, {u"z"_qs, 2}}, {u"z"_qs, u"a"_qs}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedScan scripted;
        DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
        // The announced child count matches the arrivals, as it would for a folder read to its
        // end.
        std::vector<DiskSpaceEvent> events{
            DiskSpaceEvent::makeChildCount(static_cast<int>(row.arrivals.size()))};
        for (const auto &[name, size] : row.arrivals)
            events.push_back(item(name, size));
        runScripted(model, scripted, events);
        EXPECT_EQ(names(model), row.expected);
        // The first item to arrive takes the cursor and keeps it.
        EXPECT_EQ(model.cursorID(), id(row.arrivals.front().first));
        EXPECT_FALSE(model.isCalculating());
    }

    // Only identical names (of items in different folders here) keep their arrival order.
    for (const bool reversed : {false, true}) {
        // Both orders are tried, so that sorting by the folder's path cannot pass for keeping the
        // arrival order.
        SCOPED_TRACE(reversed ? "second folder first" : "first folder first");
        ScriptedScan scripted;
        DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
        QStringList folders{root + u"/one"_qs, root + u"/two"_qs};
        if (reversed)
            std::ranges::reverse(folders);
        // The two items named "same" differ in their ids alone. "Same" differs in case as well and
        // must come after both, although its size is equal.
        runScripted(model, scripted,
                    {item(folders[0], u"same"_qs, 5), item(folders[1], u"same"_qs, 5),
                     item(root, u"Same"_qs, 5)});
        QStringList ids;
        for (const DiskSpaceItem &entry : model.items())
            ids.append(entry.id);
        EXPECT_EQ(
            ids, (QStringList{folders[0] + u"/same"_qs, folders[1] + u"/same"_qs, id(u"Same"_qs)}));
    }
}

TEST(DiskSpaceModel, SummaryAndProgressFollowTheItems)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    QCoro::Task<> task = model.task();
    EXPECT_TRUE(model.isCalculating());
    send(scripted,
         {DiskSpaceEvent::makeChildCount(3), DiskSpaceEvent::makeCurrent(u"f"_qs),
          item(u"f"_qs, 100), DiskSpaceEvent::makeCurrent(u"d"_qs),
          DiskSpaceEvent::makeCurrent(u"d"_qs), item(root, u"d"_qs, 4000, true, 2)},
         false);
    // The events already sent still wait in the stream, so a spy created here sees each of their
    // notifications once deliver() runs: one child count, three names and two items make six.
    QSignalSpy progressChanges(&model, &DiskSpaceModel::progressChanged);
    deliver();
    // Every heartbeat notifies, also with an unchanged name.
    EXPECT_EQ(progressChanges.count(), 6);
    // Two of three children have reported. The arrival of "d" also cleared the name that the
    // heartbeats had set.
    EXPECT_EQ(model.progress(), (DiskSpaceProgress{2, 3, std::nullopt}));
    // 100 and 4000 bytes add up to 4100, from one folder and one file, with two entries unread.
    EXPECT_EQ(model.summary(), (DiskSpaceSummary{4100, 1, 1, 2}));
    EXPECT_EQ(model.items().front().unreadCount, 2);
    EXPECT_TRUE(model.didListChildren());

    // The stream ends here without an item for "e", so the completed count stays at 2.
    send(scripted, {DiskSpaceEvent::makeCurrent(u"e"_qs)});
    Testing::await(std::move(task));
    // A child that never reported (the run was stopped) leaves its name shown.
    EXPECT_EQ(model.progress(), (DiskSpaceProgress{2, 3, u"e"_qs}));
    EXPECT_FALSE(model.isCalculating());
    EXPECT_FALSE(model.showsEmptyFolder());
}

TEST(DiskSpaceModel, EndStatesOfARunOnRealFolders)
{
    Testing::TestTree empty;
    // Without a scan argument the model reads the disk itself.
    DiskSpaceModel emptyReport(empty.url());
    Testing::await(emptyReport.task());
    EXPECT_TRUE(emptyReport.showsEmptyFolder());
    EXPECT_EQ(emptyReport.cursorID(), std::nullopt);

    // A folder that cannot be listed must not look like an empty one: the run ends with an error
    // message, and neither didListChildren() nor showsEmptyFolder() becomes true.
    DiskSpaceModel missing(empty.url("missing"));
    Testing::await(missing.task());
    EXPECT_EQ(missing.errorMessage(), u"No such file or directory"_qs);
    EXPECT_FALSE(missing.isCalculating());
    EXPECT_FALSE(missing.didListChildren());
    EXPECT_FALSE(missing.showsEmptyFolder());
    EXPECT_TRUE(missing.items().isEmpty());
}

TEST(DiskSpaceModel, StopMidFolderKeepsWhatWasMeasured)
{
    Testing::TestTree tree({"file.txt", "small/one.txt"});
    // Enough files for the scan to read the clock again while it is still inside "big".
    for (int i = 0; i < 2000; ++i)
        tree.write(("big/file" + std::to_string(i)).c_str(), {});
    // The folders are measured in listing order: whatever comes before "big" is measured.
    QStringList expected{u"file.txt"_qs};
    {
        // Listing order depends on the file system, so it is read here instead of being assumed.
        // "small" is expected only when it comes before "big".
        DIR *directory = opendir(tree.root().constData());
        while (const dirent *entry = readdir(directory)) {
            if (std::string(entry->d_name) == "big")
                break;
            if (std::string(entry->d_name) == "small")
                expected.append(u"small"_qs);
        }
        closedir(directory);
    }
    // The second read of the clock comes inside "big" (after 256 entries, or at its start when
    // "small" was measured first); the flag is set there as Stop would set it.
    std::shared_ptr<DiskSpaceCancellation> flag;
    const DiskSpaceModel::Scan scan = [&flag](const FileURL &folder,
                                              std::shared_ptr<DiskSpaceCancellation> cancellation) {
        flag = cancellation;
        // Held by a shared pointer, so that copies of the clock function count their reads
        // together.
        auto reads = std::make_shared<std::atomic<int>>(0);
        return DiskSpaceScan::events(folder, cancellation, [cancellation, reads] {
            // fetch_add() returns the value before the addition, so 1 marks the second read. The
            // time returned is the same on each read, which keeps elapsed time out of the test.
            if (reads->fetch_add(1) == 1)
                cancellation->cancel();
            return std::chrono::steady_clock::time_point{};
        });
    };
    DiskSpaceModel model(tree.url(), scan);
    Testing::await(model.task());

    // The model sorts by size and the expected names follow the listing, so both are sorted before
    // they are compared.
    QStringList listed = names(model);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(model.isCalculating());
    EXPECT_FALSE(model.showsEmptyFolder());
    // "big" was being measured when the flag was set and never became an item, so its name remains
    // as the current one.
    EXPECT_EQ(model.progress().currentName, u"big"_qs);
    EXPECT_TRUE(flag && flag->isCancelled());
}

TEST(DiskSpaceModel, StopButtonSetsTheFlagOfTheNewestRun)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    runScripted(model, scripted, {DiskSpaceEvent::makeChildCount(0)});
    // A second run on the same folder gets a flag of its own. Had it reused the first one,
    // stopping one run would reach into another.
    QCoro::Task<> second = model.task();
    model.stopButtonTapped();
    EXPECT_FALSE(scripted.runs->at(0).cancellation == scripted.runs->at(1).cancellation);
    EXPECT_TRUE(scripted.last().cancellation->isCancelled());
    // Stop only sets the flag; the run goes on until its stream ends. The item that still arrives
    // is kept, although two children were announced, and the end of the stream clears
    // isCalculating().
    send(scripted, {DiskSpaceEvent::makeChildCount(2), item(u"a"_qs, 1)});
    Testing::await(std::move(second));
    EXPECT_EQ(names(model), QStringList{u"a"_qs});
    EXPECT_FALSE(model.isCalculating());
}

TEST(DiskSpaceModel, QueuedEventsOfTheParentNeverReachTheSubfolder)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    QCoro::Task<> parentRun = model.task();
    // The stream stays open, so this run is still waiting for events when the user moves on.
    send(scripted, {DiskSpaceEvent::makeChildCount(3), item(u"sub"_qs, 500, true)}, false);
    deliver();
    ASSERT_EQ(model.cursorID(), id(u"sub"_qs));

    // The parent's scan goes on sending while the user opens "sub".
    send(scripted, {item(u"late"_qs, 900), item(u"later"_qs, 800)}, true);
    // No events are processed between sending the late items and opening the folder, so they are
    // still queued when the model changes folders.
    const QUuid before = model.navigationID();
    model.openCursor();
    EXPECT_NE(model.navigationID(), before);
    EXPECT_EQ(model.directoryPath(), id(u"sub"_qs));
    // No run has been started for "sub" yet, so the last run is still the parent's, and opening
    // the folder must have cancelled it.
    EXPECT_TRUE(scripted.last().cancellation->isCancelled());
    EXPECT_TRUE(model.isCalculating());
    EXPECT_TRUE(model.items().isEmpty());

    // Both runs are now alive on one model. The parent's run wakes with 900 and 800 bytes queued
    // and has to see that the model has moved on, while the events sent next go to the run of
    // "sub".
    QCoro::Task<> subRun = model.task();
    send(scripted, {DiskSpaceEvent::makeChildCount(1), item(id(u"sub"_qs), u"inner"_qs, 10)});
    Testing::await(std::move(parentRun));
    Testing::await(std::move(subRun));
    EXPECT_EQ(names(model), QStringList{u"inner"_qs});
    EXPECT_EQ(rowIDs(model), (QStringList{u".."_qs, subID(u"inner"_qs)}));
    // One of one: neither the parent's announced three children nor its late items were counted
    // here.
    EXPECT_EQ(model.progress(), (DiskSpaceProgress{1, 1, std::nullopt}));
}

TEST(DiskSpaceModel, AStoppedRunChangesNothingWhenItsStreamEnds)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    std::stop_source stop;
    QCoro::Task<> run = model.task(stop.get_token());
    send(scripted, {DiskSpaceEvent::makeChildCount(2), item(u"a"_qs, 5)}, false);
    deliver();
    // The stop comes after "a" was applied and before "b" is sent, so "b" and the end of the
    // stream reach a run that must no longer change the model.
    stop.request_stop();
    send(scripted, {item(u"b"_qs, 7)});
    Testing::await(std::move(run));
    EXPECT_EQ(names(model), QStringList{u"a"_qs});
    // Left to whichever run comes next.
    EXPECT_TRUE(model.isCalculating());
    EXPECT_TRUE(scripted.last().continuation.isTerminated());
}

TEST(DiskSpaceModel, GoingBackRestoresTheCursorOnTheOpenedFolder)
{
    struct Case
    {
        const char *name;
        std::vector<DiskSpaceEvent> events;
        QString cursor;
    };
    const Case cases[] = {
        {"when it arrives after smaller items",
         {item(u"tiny"_qs, 1), item(u"huge"_qs, 900), item(u"sub"_qs, 50, true)},
         id(u"sub"_qs)},
        {"the first item when the folder is gone",
         {item(u"tiny"_qs, 1), item(u"huge"_qs, 900)},
         id(u"huge"_qs)},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedScan scripted;
        DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
        // There is no folder to go back to yet, and the return value tells the caller that the key
        // did nothing.
        EXPECT_FALSE(model.backspaceKeyPressed());
        descendIntoSub(model, scripted);
        runScripted(model, scripted, {item(id(u"sub"_qs), u"x"_qs, 3)});
        // Opening "sub" cleared the cursor and "x", the first item there, took it, so Space marks
        // "x". That gives going back a mark to clear.
        model.spaceKeyPressed();
        EXPECT_EQ(model.selectedIDs().size(), 1);

        EXPECT_TRUE(model.backspaceKeyPressed());
        EXPECT_EQ(model.directoryPath(), root);
        EXPECT_TRUE(model.selectedIDs().isEmpty());
        // Going back has cleared the items, so the folder is scanned again and the cursor has to
        // wait for "sub" to turn up in the new events.
        QCoro::Task<> run = model.task();
        send(scripted, row.events, false);
        deliver();
        // Until the folder arrives (or the run ends) no other item takes the cursor.
        if (row.cursor == id(u"huge"_qs))
            EXPECT_EQ(model.cursorID(), std::nullopt);
        // Sends nothing and ends the stream. If "sub" has not come by now, the cursor falls to the
        // first row, which is "huge" by size although "tiny" arrived earlier.
        send(scripted, {});
        Testing::await(std::move(run));
        EXPECT_EQ(model.cursorID(), row.cursor);
        EXPECT_TRUE(model.rows().front().id != u".."_qs);
        EXPECT_FALSE(model.backspaceKeyPressed());
    }
}

TEST(DiskSpaceModel, OpeningTheCursorRow)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    runScripted(model, scripted,
                {item(u"file"_qs, 30), item(u"folder"_qs, 20, true),
                 DiskSpaceEvent::makeItem(
                     DiskSpaceItem{id(u"link"_qs), u"link"_qs, false, true, 10, 0}, 0)});
    // The id changes with each move to another folder, so an equal id shows that opening a row led
    // nowhere.
    const QUuid start = model.navigationID();
    // A plain file, a link and an id that no row has: none of them can be opened as a folder.
    for (const QString &name : {u"file"_qs, u"link"_qs, u"gone"_qs}) {
        model.rowClicked(id(name));
        model.openCursor();
        EXPECT_EQ(model.navigationID(), start) << name.toStdString();
    }
    model.rowClicked(id(u"folder"_qs));
    model.openCursor();
    EXPECT_EQ(model.directoryPath(), id(u"folder"_qs));
    // The cursor stays empty between opening a folder and the first results of its run.
    EXPECT_EQ(model.cursorID(), std::nullopt);
    runScripted(model, scripted, {});
    // An empty subfolder puts the cursor on the parent row, and Return there goes back.
    EXPECT_EQ(model.cursorID(), u".."_qs);
    model.openCursor();
    EXPECT_EQ(model.directoryPath(), root);
    // Going back does not start a scan by itself, so the newest recorded run is still the one of
    // "folder".
    EXPECT_EQ(scripted.last().directory, FileURL::fromPath(id(u"folder"_qs)));
}

TEST(DiskSpaceModel, SpaceAndInsertToggleTheMarkAndMoveDown)
{
    struct Case
    {
        const char *name;
        QString cursor;
        QSet<QString> marked;
        QSet<QString> expectedMarks;
        QString expectedCursor;
    };
    const QString a = subID(u"a"_qs);
    const QString b = subID(u"b"_qs);
    const Case cases[] = {
        {"the parent row marks nothing", u".."_qs, {}, {}, a},
        {"an unmarked item is marked", a, {}, {a}, b},
        {"a marked item is unmarked and the cursor moves on", a, {a}, {}, b},
        {"on the last row the cursor stays", b, {}, {b}, b},
        {"a cursor on no row does nothing", subID(u"gone"_qs), {a}, {a}, subID(u"gone"_qs)},
    };
    // Both keys have to give the same results, so each case runs once with either.
    for (const bool insert : {false, true}) {
        for (const Case &row : cases) {
            SCOPED_TRACE(std::string(row.name) + (insert ? " (Insert)" : " (Space)"));
            ScriptedScan scripted;
            DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
            descendIntoSub(model, scripted);
            // The sizes fix the rows as "..", "a", "b", which makes "b" the last row.
            runScripted(model, scripted,
                        {item(id(u"sub"_qs), u"a"_qs, 2), item(id(u"sub"_qs), u"b"_qs, 1)});
            model.setCursorID(row.cursor);
            // Marks are set up with the Space key, which also moves the cursor down. The cursor is
            // therefore put back before the key under test is pressed.
            for (const QString &mark : row.marked) {
                model.setCursorID(mark);
                model.spaceKeyPressed();
            }
            model.setCursorID(row.cursor);
            insert ? model.insertKeyPressed() : model.spaceKeyPressed();
            EXPECT_EQ(model.selectedIDs(), row.expectedMarks);
            EXPECT_EQ(model.cursorID(), row.expectedCursor);
        }
    }
}

TEST(DiskSpaceModel, MarkOperationsWorkOnItemsOnly)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    descendIntoSub(model, scripted);
    runScripted(model, scripted,
                {item(id(u"sub"_qs), u"a.txt"_qs, 3), item(id(u"sub"_qs), u"b.log"_qs, 2),
                 item(id(u"sub"_qs), u"c.txt"_qs, 1)});
    const QString a = subID(u"a.txt"_qs);
    const QString b = subID(u"b.log"_qs);
    const QString c = subID(u"c.txt"_qs);
    const auto isText = [](const QString &name) { return name.endsWith(u".txt"_qs); };

    // The parent row is shown in "sub" but is not an item, so marking everything gives the three
    // files without "..".
    model.selectAllKeyPressed();
    EXPECT_EQ(model.selectedIDs(), (QSet<QString>{a, b, c}));
    // False takes the mark from matching names, which leaves "b.log" alone. Inverting that gives
    // the two text files.
    model.applyNameMask(false, isText);
    EXPECT_EQ(model.selectedIDs(), (QSet<QString>{b}));
    model.invertSelectionKeyPressed();
    EXPECT_EQ(model.selectedIDs(), (QSet<QString>{a, c}));
    model.unselectAllKeyPressed();
    EXPECT_TRUE(model.selectedIDs().isEmpty());
    model.setCursorID(b);
    model.spaceKeyPressed();
    // True adds the matches to the existing marks, so "b.log" stays marked although it does not
    // match.
    model.applyNameMask(true, isText);
    EXPECT_EQ(model.selectedIDs(), (QSet<QString>{a, b, c}));
}

TEST(DiskSpaceModel, DeleteURLsFollowTheReportsOrder)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    descendIntoSub(model, scripted);
    // By size the report reads "large", "middle", "small", "other", which differs from the arrival
    // order here and from the order of marking below.
    runScripted(model, scripted,
                {item(id(u"sub"_qs), u"small"_qs, 1), item(id(u"sub"_qs), u"large"_qs, 3),
                 item(id(u"sub"_qs), u"middle"_qs, 2), item(id(u"sub"_qs), u"other"_qs, 0)});
    const auto paths = [&model] {
        QStringList result;
        for (const FileURL &url : model.deleteURLs())
            result.append(url.path());
        return result;
    };
    // Nothing marked: the cursor's item alone, and nothing on the parent row.
    model.setCursorID(subID(u"middle"_qs));
    EXPECT_EQ(paths(), QStringList{subID(u"middle"_qs)});
    model.setCursorID(u".."_qs);
    EXPECT_TRUE(paths().isEmpty());
    model.setCursorID(std::nullopt);
    EXPECT_TRUE(paths().isEmpty());

    // Marked as small, large, middle, yet the result must come in the report's order.
    for (const char *name : {"small", "large", "middle"}) {
        model.setCursorID(subID(QString::fromUtf8(name)));
        model.spaceKeyPressed();
    }
    // The cursor is on an unmarked item. Once something is marked, the cursor's item is no longer
    // included.
    model.setCursorID(subID(u"other"_qs));
    EXPECT_EQ(paths(), (QStringList{subID(u"large"_qs), subID(u"middle"_qs), subID(u"small"_qs)}));
}

TEST(DiskSpaceModel, DeleteURLsNameFilesWhoseNamesAreNotUtf8)
{
    Testing::TestTree tree;
    // The byte e9 alone is not valid UTF-8, while the second file holds the same letter in valid
    // UTF-8. The 5000 bytes put the first file on top, so items().front() below is the one with
    // the odd name.
    tree.write("caf\xe9.txt", QByteArray(5000, 'x'));
    tree.write("caf\xc3\xa9.txt", "y");
    DiskSpaceModel model(tree.url());
    Testing::await(model.task());
    ASSERT_EQ(model.items().size(), 2);
    model.setCursorID(model.items().front().id);
    const QList<FileURL> urls = model.deleteURLs();
    ASSERT_EQ(urls.size(), 1);

    struct stat expected;
    struct stat named;
    ASSERT_EQ(lstat(tree.path("caf\xe9.txt").constData(), &expected), 0);
    // Equal inode numbers show that the URL leads back to the very file on disk. Comparing
    // displayed names would not prove that.
    ASSERT_EQ(lstat(urls.front().encodedPath().constData(), &named), 0);
    EXPECT_EQ(named.st_ino, expected.st_ino);
}

TEST(DiskSpaceModel, RemovingItemsMovesTheCursorToTheNearestRemainingRow)
{
    struct Case
    {
        const char *name;
        bool inSubfolder;
        QString cursor;
        QStringList removed;
        // Empty means that no cursor is expected. In the cursor field above, an empty string
        // stands for no cursor instead.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"the cursor item: the next row below", false, u"b"_qs, {u"b"_qs}, u"c"_qs},
        {"several around the cursor: the next row still there",
         false,
         u"b"_qs,
         {u"b"_qs, u"c"_qs},
         u"d"_qs},
        {"the last rows: the nearest row above", false, u"d"_qs, {u"c"_qs, u"d"_qs}, u"b"_qs},
        {"another item: the cursor stays", false, u"b"_qs, {u"a"_qs}, u"b"_qs},
        {"everything at the first folder: no cursor",
         false,
         u"a"_qs,
         {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs},
         std::nullopt},
        {"everything in a subfolder: the parent row",
         true,
         u"c"_qs,
         {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs},
         u".."_qs},
        {"the parent row keeps the cursor", true, u".."_qs, {u"a"_qs}, u".."_qs},
        {"no cursor: the first row", true, QString(), {u"b"_qs}, u".."_qs},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedScan scripted;
        DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
        QString folder = root;
        if (row.inSubfolder) {
            descendIntoSub(model, scripted);
            folder = id(u"sub"_qs);
        }
        // The parent row's id is ".." in any folder, so it must not get the folder put before it.
        const auto path = [&folder](const QString &name) {
            return name == u".."_qs ? name : folder + u'/' + name;
        };
        // The sizes fall from 40 to 10, so the rows stand in the order a, b, c, d that the cases
        // count on.
        runScripted(model, scripted,
                    {item(folder, u"a"_qs, 40), item(folder, u"b"_qs, 30),
                     item(folder, u"c"_qs, 20), item(folder, u"d"_qs, 10)});
        // Marks "a" so that the last check can see a mark disappear together with its item. Space
        // also moves the cursor, which is why the case's own cursor is set afterwards.
        model.setCursorID(path(u"a"_qs));
        model.spaceKeyPressed();
        model.setCursorID(row.cursor.isEmpty() ? std::nullopt : std::optional(path(row.cursor)));
        QList<FileURL> urls;
        for (const QString &name : row.removed)
            urls.append(FileURL::fromPath(path(name)));
        // The nearest row is sought below the cursor first and then above. With the cursor on "b"
        // and both "b" and "c" removed it goes to "d"; with "c" and "d" removed from under "d" it
        // goes up to "b".
        model.removeTrashed(urls);

        EXPECT_EQ(model.cursorID(),
                  row.expected ? std::optional(path(*row.expected)) : std::nullopt);
        int64_t remaining = 0;
        for (const DiskSpaceItem &entry : model.items()) {
            EXPECT_FALSE(row.removed.contains(entry.name));
            remaining += entry.byteCount;
        }
        // The total has to shrink with the items: of 100 bytes, removing "b" leaves 70.
        EXPECT_EQ(model.summary().byteCount, remaining);
        EXPECT_EQ(model.selectedIDs().contains(path(u"a"_qs)), !row.removed.contains(u"a"_qs));
    }
}

TEST(DiskSpaceModel, RowsFollowTheItemsAndTheStackAndAreAnnouncedBeforeTheCursor)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    QStringList announced;
    // Both signals write to one list, so the list shows their order as well as their number. With
    // the rows announced first, a listener to the cursor's signal can already find the new row.
    QObject::connect(&model, &DiskSpaceModel::rowsChanged, &model,
                     [&] { announced.append(u"rows"_qs); });
    QObject::connect(&model, &DiskSpaceModel::cursorIDChanged, &model,
                     [&] { announced.append(u"cursor"_qs); });
    const QString sub = id(u"sub"_qs);
    const QString x = subID(u"x"_qs);

    struct Step
    {
        const char *name;
        std::function<void()> run;
        QStringList expectedRows;
        QStringList expectedAnnouncements;
    };
    // The steps share one model, and each starts where the one before it ended, so they cannot be
    // reordered or run alone.
    const Step steps[] = {
        {"items arrive",
         [&] { runScripted(model, scripted, {item(u"a"_qs, 10), item(u"sub"_qs, 30, true)}); },
         {sub, id(u"a"_qs)},
         {u"rows"_qs, u"cursor"_qs, u"rows"_qs}},
        {"a folder is opened",
         [&] {
             model.setCursorID(sub);
             // Moving the cursor from "a" to "sub" announces a change of its own, which is dropped
             // here so that the list holds just what openCursor() causes.
             announced.clear();
             model.openCursor();
         },
         {u".."_qs},
         {u"rows"_qs, u"cursor"_qs}},
        {"its items arrive",
         [&] { runScripted(model, scripted, {item(sub, u"x"_qs, 5)}); },
         {u".."_qs, x},
         {u"rows"_qs, u"cursor"_qs}},
        {"an item is removed",
         [&] { model.removeTrashed({FileURL::fromPath(x)}); },
         {u".."_qs},
         {u"rows"_qs, u"cursor"_qs}},
        {"the report goes back",
         [&] { model.backspaceKeyPressed(); },
         {},
         {u"rows"_qs, u"cursor"_qs}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        announced.clear();
        step.run();
        EXPECT_EQ(rowIDs(model), step.expectedRows);
        EXPECT_EQ(announced, step.expectedAnnouncements);
        // rowIndex() must agree with rows() after each step, so an index left over from the
        // earlier rows would show up here.
        for (qsizetype i = 0; i < model.rows().size(); ++i)
            EXPECT_EQ(model.rowIndex(model.rows().at(i).id), i);
    }
    EXPECT_EQ(model.rowIndex(x), std::nullopt);
}

TEST(DiskSpaceModel, ItemsRemovedBeforeTheyArriveStayAway)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    QCoro::Task<> run = model.task();
    // Three children are announced but only "a" has arrived, so the run still expects "b" and "c".
    send(scripted, {DiskSpaceEvent::makeChildCount(3), item(u"a"_qs, 10)}, false);
    deliver();
    ASSERT_EQ(model.cursorID(), id(u"a"_qs));
    // The spies start after "a" was applied. What they count comes from the removal, which has no
    // item to take away yet and must stay silent.
    QSignalSpy itemChanges(&model, &DiskSpaceModel::itemsChanged);
    QSignalSpy cursorChanges(&model, &DiskSpaceModel::cursorIDChanged);

    // Deleted from the other panel before this scan reached it; a folder URL may end in "/".
    model.removeTrashed({FileURL::fromPath(id(u"b"_qs)), FileURL::fromPath(id(u"c"_qs) + u'/')});
    EXPECT_EQ(itemChanges.count(), 0);
    EXPECT_EQ(cursorChanges.count(), 0);
    // Both arrive larger than "a" and would lead the report if the model had not remembered their
    // removal.
    send(scripted, {item(u"b"_qs, 50), item(root, u"c"_qs, 60, true)});
    Testing::await(std::move(run));
    EXPECT_EQ(names(model), QStringList{u"a"_qs});
    EXPECT_EQ(model.summary(), (DiskSpaceSummary{10, 0, 1, 0}));
    // The two dropped children still count as completed. Without that, the progress would stop at
    // 1 of 3.
    EXPECT_EQ(model.progress().completedChildren, 3);
    EXPECT_EQ(model.cursorID(), id(u"a"_qs));
}

TEST(DiskSpaceModel, DestroyingTheModelStopsItsScan)
{
    ScriptedScan scripted;
    // Held by a pointer so that the model can be destroyed while its run is still waiting for
    // events.
    auto model = std::make_unique<DiskSpaceModel>(FileURL::fromPath(root), scripted.scan());
    QCoro::Task<> run = model->task();
    send(scripted, {DiskSpaceEvent::makeChildCount(2)}, false);
    model.reset();
    EXPECT_TRUE(scripted.last().cancellation->isCancelled());
    // The suspended run wakes to a destroyed model and must leave it alone.
    send(scripted, {item(u"a"_qs, 1)});
    // Awaiting the task after the model is gone shows that the run finishes on its own instead of
    // hanging.
    Testing::await(std::move(run));
    EXPECT_TRUE(scripted.last().continuation.isTerminated());
}

TEST(DiskSpaceModel, ObservedFieldsNotifyOnlyOnRealChanges)
{
    ScriptedScan scripted;
    DiskSpaceModel model(FileURL::fromPath(root), scripted.scan());
    runScripted(model, scripted, {item(u"a"_qs, 10)});
    QSignalSpy cursorChanges(&model, &DiskSpaceModel::cursorIDChanged);
    QSignalSpy markChanges(&model, &DiskSpaceModel::selectedIDsChanged);
    QSignalSpy calculatingChanges(&model, &DiskSpaceModel::isCalculatingChanged);
    // "a" took the cursor when it arrived, so clicking it again changes nothing. The same holds
    // for unmarking when nothing is marked.
    model.rowClicked(id(u"a"_qs));
    model.unselectAllKeyPressed();
    // The first inversion marks "a" and the second unmarks it. These are two real changes, hence
    // the two notifications below.
    model.invertSelectionKeyPressed();
    model.invertSelectionKeyPressed();
    // The run has already ended, so Stop has no calculating state to change.
    model.stopButtonTapped();
    EXPECT_EQ(cursorChanges.count(), 0);
    EXPECT_EQ(markChanges.count(), 2);
    EXPECT_EQ(calculatingChanges.count(), 0);
}

} // namespace
} // namespace Bifold
