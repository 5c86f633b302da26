/*
 * Runs the favorites model against a temporary folder tree and a fresh database, and checks that
 * two tables stay in step: the stored favorites and the quick actions that the launcher searches.
 * Adding, removing and renaming have to change both, and task() rewrites the quick actions as a
 * whole, fixed rows first, then favorites. The tests read the tables back with SQL. The model's
 * own list follows through an observed query, so they wait for its change signal before they rely
 * on it.
 */
#include "Bifold/ViewModel/FavoritesViewModel.h"

#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Spotlight/QuickAction.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace Bifold {

// Readable failure messages.
void PrintTo(const FavoriteButton &button, std::ostream *stream)
{
    *stream << '{' << button.id.toStdString() << ", " << button.title.toStdString() << ", "
            << button.systemImage.value_or(u"(none)"_s).toStdString() << ", "
            << button.url.path().toStdString() << (button.showsTitle ? ", title" : "")
            << (button.isCurrent ? ", current" : "") << (button.isOpenInPanel ? ", open" : "")
            << (button.canRemove ? ", removable" : "") << '}';
}

namespace {

// The ids a model's generator hands out, in order from the given number (in hexadecimal).
QUuid numberedID(int number)
{
    // Fills the last group of the UUID with the number as twelve hex digits: 50 gives
    // 000000000032. The fixed 4 and 8 make it a valid version 4 UUID.
    return QUuid::fromString(u"00000000-0000-4000-8000-%1"_s.arg(number, 12, 16, QChar(u'0')));
}

FavoritesViewModel::UuidGenerator numberedIDs(int first)
{
    // The counter lives in the function object, so a copy of the object counts on by itself from
    // where it was copied.
    return [next = first]() mutable { return numberedID(next++); };
}

QString lowerID(int number)
{
    // The tables hold these ids in lower case, while the buttons carry them in upper case, so this
    // is for comparing rows only.
    return uuidText(numberedID(number));
}

// The rows of a query, each row's columns as text joined by "|" (NULL reads as empty).
QStringList rowsOf(const DatabasePool &database, const char *sql)
{
    return Testing::await(database.read([sql](SQLite::Database &db) {
        SQLite::Statement statement(db, sql);
        QStringList rows;
        while (statement.executeStep()) {
            QStringList fields;
            for (int column = 0; column < statement.getColumnCount(); ++column)
                fields.append(QString::fromUtf8(statement.getColumn(column).getText()));
            rows.append(fields.join(u'|'));
        }
        return rows;
    }));
}

QStringList quickActionRows(const DatabasePool &database)
{
    return rowsOf(database, "SELECT id, title, kind, symbol, payload, position FROM quickActions "
                            "ORDER BY position, id");
}

QStringList favoriteRows(const DatabasePool &database)
{
    return rowsOf(database, "SELECT id, path, position FROM favoriteFolders ORDER BY position, id");
}

QStringList matchingTitles(const DatabasePool &database, const QString &text)
{
    // Fetches with QuickAction::matching() and leaves the order alone, so the tests see its
    // ranking as well.
    const QList<QuickAction> actions = Testing::await(database.read(
        [text](SQLite::Database &db) { return QuickAction::matching(text).fetchAll(db); }));
    QStringList titles;
    for (const QuickAction &action : actions)
        titles.append(action.title);
    return titles;
}

QStringList favoritePaths(const FavoritesViewModel &model)
{
    QStringList paths;
    for (const FavoriteFolder &favorite : model.userFavorites())
        paths.append(favorite.path);
    return paths;
}

// Waits for the observed favorites to refresh until they hold the expected paths.
[[nodiscard]] bool waitForFavorites(FavoritesViewModel &model, const QStringList &paths)
{
    // wait() runs the event loop, which lets a refresh arrive, and gives up after its default of 5
    // s. One refresh need not be the last, since several writes may reach the list one by one,
    // hence the loop. A list that already matches returns at once, so an empty one on a new model
    // may only mean that nothing has been fetched yet.
    QSignalSpy refreshed(&model, &FavoritesViewModel::userFavoritesChanged);
    while (favoritePaths(model) != paths) {
        if (!refreshed.wait())
            return false;
    }
    return true;
}

// The rows that task() writes with the four built-in folders.
const QStringList fixedRows = {
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000001|Home|openFolder|house|home|0"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000002|Documents|openFolder|doc.text|documents|1"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000003|Downloads|openFolder|arrow.down.circle|downloads|2"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000004|Desktop|openFolder|desktopcomputer|desktop|3"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000005|Favorites|showFavorites|star||4"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000006|Open in Terminal|run|terminal|openInTerminal|5"_s,
    u"8b1c0e2a-6f4d-4a1b-9c30-000000000007|Disk Space|run|internaldrive|diskSpace|6"_s,
};

// A test container with the four built-in folders inside a temporary tree and a fresh
// database with both tables.
class FavoritesViewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is built once and copied into the function, so each call gives the same
        // folders. It has to be in place before a model is made, because makeModel() hands the
        // client over.
        m_dependencies->diskClient.builtInFolders = [folders = builtInFolders()] {
            return folders;
        };
        bootstrapDatabase(*m_dependencies);
    }

    // The ids are those that the fixed rows carry as payload; the folders lie in the tree of this
    // test, so nothing depends on the user's own.
    [[nodiscard]] QList<BuiltInFolder> builtInFolders() const
    {
        return {
            {u"home"_s, u"Home"_s, m_tree.url("home")},
            {u"documents"_s, u"Documents"_s, m_tree.url("home/Documents")},
            {u"downloads"_s, u"Downloads"_s, m_tree.url("home/Downloads")},
            {u"desktop"_s, u"Desktop"_s, m_tree.url("home/Desktop")},
        };
    }

    [[nodiscard]] DatabasePool &database() { return *m_dependencies->defaultDatabase; }

    // Gives the model a counter for its ids, so rows can be predicted: with the default, the first
    // folder added gets 1 and the next 2.
    [[nodiscard]] std::unique_ptr<FavoritesViewModel> makeModel(int firstID = 1)
    {
        return std::make_unique<FavoritesViewModel>(
            m_dependencies->defaultDatabase, m_dependencies->diskClient, numberedIDs(firstID));
    }

    // The path of a tree entry as the model stores it: links resolved, no trailing "/".
    [[nodiscard]] QString storedPath(const char *relative) const
    {
        return PanelListing::resolvingSymlinks(m_tree.url(relative)).canonicalPath();
    }

    [[nodiscard]] FileURL url(const char *relative) const { return m_tree.url(relative); }

    // A backslash, % and _ can have a special meaning in a LIKE pattern, so some names contain
    // them; myXdir differs from my_dir only where the _ stands. Members are destroyed in reverse
    // order, so the tree outlives the dependencies.
    Testing::TestTree m_tree{
        "home/Documents/", "home/Downloads/", "home/Desktop/", "work/projects/alpha/",
        "work/other/",     "work/a\\b/",      "work/50%/",     "work/my_dir/",
        "work/myXdir/"};
    ScopedDependencies m_dependencies{Dependencies::test()};
};

TEST_F(FavoritesViewModelTest, TaskWritesTheSevenFixedRowsInPlace)
{
    // The model takes its client and database from the container.
    FavoritesViewModel model;
    EXPECT_EQ(model.builtIns(), builtInFolders());
    EXPECT_THAT(quickActionRows(database()), IsEmpty()) << "construction writes nothing";

    model.task();
    EXPECT_THAT(quickActionRows(database()), ElementsAreArray(fixedRows));
    // A second run overwrites the same rows instead of adding new ones.
    model.task();
    EXPECT_THAT(quickActionRows(database()), ElementsAreArray(fixedRows));
}

TEST_F(FavoritesViewModelTest, TaskKeepsOtherKindsAndDeletesFolderActionsThatBelongToNothing)
{
    // A built-in without a fixed id gets no action, yet still counts for the positions.
    m_dependencies->diskClient.builtInFolders = [this] {
        // Two built-ins take positions 0 and 1, although only home has an action: 1 stays unused
        // and Favorites begins at 2.
        return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, url("home")},
                                    {u"music"_s, u"Music"_s, url("work/other")}};
    };
    database().write([](SQLite::Database &db) {
        // The favorite's stored position 5 is not what its action gets. That one is counted: two
        // built-ins, three fixed actions, then the first favorite, which happens to be 5 as well.
        db.exec("INSERT INTO favoriteFolders VALUES "
                "('00000000-0000-4000-8000-000000000009', '/stored/kept', 5)");
        // Of these rows only 'Gone' is deleted: its kind is openFolder and its id belongs to
        // neither a favorite nor a fixed folder. The kind is compared exactly, so NULL and 'Run'
        // are left alone.
        db.exec("INSERT INTO quickActions VALUES "
                "('00000000-0000-4000-8000-0000000000a1', 'Gone', 'openFolder', 'folder', "
                "'/gone', 9), "
                "('00000000-0000-4000-8000-0000000000a2', 'Command', 'run', 'x', 'other', 10), "
                "('00000000-0000-4000-8000-0000000000a3', 'No kind', NULL, 'x', '', 11), "
                "('00000000-0000-4000-8000-0000000000a4', 'Odd kind', 'Run', 'x', '', 12), "
                "('8b1c0e2a-6f4d-4a1b-9c30-000000000002', 'Old documents', 'openFolder', "
                "'doc.text', 'documents', 13)");
    });
    FavoritesViewModel model;
    model.task();
    EXPECT_THAT(
        quickActionRows(database()),
        ElementsAre(u"8b1c0e2a-6f4d-4a1b-9c30-000000000001|Home|openFolder|house|home|0"_s,
                    u"8b1c0e2a-6f4d-4a1b-9c30-000000000005|Favorites|showFavorites|star||2"_s,
                    u"8b1c0e2a-6f4d-4a1b-9c30-000000000006|Open in "
                    u"Terminal|run|terminal|openInTerminal|3"_s,
                    u"8b1c0e2a-6f4d-4a1b-9c30-000000000007|Disk "
                    u"Space|run|internaldrive|diskSpace|4"_s,
                    u"00000000-0000-4000-8000-000000000009|kept|openFolder|folder|/stored/kept|5"_s,
                    u"00000000-0000-4000-8000-0000000000a2|Command|run|x|other|10"_s,
                    u"00000000-0000-4000-8000-0000000000a3|No kind||x||11"_s,
                    u"00000000-0000-4000-8000-0000000000a4|Odd kind|Run|x||12"_s,
                    // A fixed folder id survives although the folder is not built in now.
                    u"8b1c0e2a-6f4d-4a1b-9c30-000000000002|Old "
                    u"documents|openFolder|doc.text|documents|13"_s));
}

TEST_F(FavoritesViewModelTest, ATaskThatFailsLeavesTheQuickActionsAsTheyWere)
{
    // The broken row fails the observed fetch as well as the task.
    Testing::IssueCapture capture;
    const auto model = makeModel();
    model->task();
    database().write([](SQLite::Database &db) {
        // The changed title would turn back into Home if any part of the next task were kept.
        db.exec("UPDATE quickActions SET title = 'Renamed' WHERE position = 0");
        // This id cannot be read as a UUID, so reading the favorites fails.
        db.exec("INSERT INTO favoriteFolders VALUES ('not a uuid', '/broken', 0)");
    });
    const QStringList before = quickActionRows(database());

    model->task();
    // All or nothing: the rows, 'Renamed' included, are as before, and the failure is reported
    // instead of thrown.
    EXPECT_THAT(quickActionRows(database()), ElementsAreArray(before));
    EXPECT_THAT(capture.messages(), testing::Not(IsEmpty()));
}

TEST_F(FavoritesViewModelTest, TheLauncherFindsTheFixedActionsInItsOrder)
{
    struct Case
    {
        QString text;
        QStringList titles;
    };
    // Titles that begin with the text come first, then those that only contain it, both by name.
    // For "o" that puts Open in Terminal before Desktop, though its name sorts later; for "d" all
    // four begin with it. Upper and lower case count as equal, and "_" finds nothing because no
    // title contains one.
    const Case cases[] = {
        {u"o"_s,
         {u"Open in Terminal"_s, u"Desktop"_s, u"Documents"_s, u"Downloads"_s, u"Favorites"_s,
          u"Home"_s}},
        {u"d"_s, {u"Desktop"_s, u"Disk Space"_s, u"Documents"_s, u"Downloads"_s}},
        {u" "_s, {u"Disk Space"_s, u"Open in Terminal"_s}},
        {u"_"_s, {}},
    };
    FavoritesViewModel model;
    model.task();
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_THAT(matchingTitles(database(), testCase.text), ElementsAreArray(testCase.titles));
    }
}

TEST_F(FavoritesViewModelTest, TheLauncherTakesWildcardsInFavoriteTitlesLiterally)
{
    struct Case
    {
        QString text;
        QStringList titles;
    };
    // As a wildcard, _ would match any one character, and y_d would find myXdir too. By name,
    // my_dir comes before myXdir only if case is ignored: _ is 0x5F, after X (0x58) but before x
    // (0x78).
    const Case cases[] = {
        {u"\\"_s, {u"a\\b"_s}},
        {u"%"_s, {u"50%"_s}},
        {u"_"_s, {u"my_dir"_s}},
        {u"y_d"_s, {u"my_dir"_s}},
        {u"my"_s, {u"my_dir"_s, u"myXdir"_s}},
    };
    const auto model = makeModel();
    for (const char *folder : {"work/a\\b", "work/50%", "work/my_dir", "work/myXdir"})
        model->addButtonTapped(url(folder));
    model->task();
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_THAT(matchingTitles(database(), testCase.text), ElementsAreArray(testCase.titles));
    }
}

TEST_F(FavoritesViewModelTest, AddStoresTheTargetOfALinkOnceAfterTheOtherFavorites)
{
    m_tree.makeSymlink("link", storedPath("work/projects").toUtf8().constData());
    const QString projects = storedPath("work/projects");
    const auto model = makeModel();
    ASSERT_TRUE(waitForFavorites(*model, {}));

    // The link is followed before storing: the row holds the path of work/projects, and the title
    // is the target's name, not "link".
    model->addButtonTapped(url("link"));
    ASSERT_TRUE(waitForFavorites(*model, {projects}));
    EXPECT_THAT(favoriteRows(database()), ElementsAre(lowerID(1) + u'|' + projects + u"|0"_s));
    // The first favorite is the one after the four built-ins and "Favorites".
    EXPECT_THAT(quickActionRows(database()),
                ElementsAre(lowerID(1) + u"|projects|openFolder|folder|"_s + projects + u"|5"_s));

    // Neither the link, the target in any spelling, a built-in folder nor no folder at all
    // adds anything.
    const std::optional<FileURL> unchanged[] = {
        url("link"),
        url("work/projects"),
        FileURL::fromPath(projects + u'/'),
        FileURL::fromPath(storedPath("work") + u"/other/../projects"_s),
        url("home"),
        FileURL::fromPath(storedPath("home/Desktop") + u'/'),
        std::nullopt,
    };
    // The spellings are compared as resolved folders, so /other/../projects and a trailing slash
    // are recognised as stored. home and Desktop are refused as built-ins, and no folder is simply
    // ignored.
    for (const std::optional<FileURL> &folder : unchanged)
        model->addButtonTapped(folder);
    EXPECT_THAT(favoriteRows(database()), ElementsAre(lowerID(1) + u'|' + projects + u"|0"_s));

    // After the fixed rows once the quick actions are rewritten.
    model->task();
    // Four built-ins and three fixed actions come first, so the action moves from 4 + 1 + 0 = 5 to
    // 7. value() gives an empty string when the row is missing, which fails the check without a
    // crash.
    EXPECT_EQ(quickActionRows(database()).value(7),
              lowerID(1) + u"|projects|openFolder|folder|"_s + projects + u"|7"_s);
}

TEST_F(FavoritesViewModelTest, RemoveDeletesEveryRowOfTheFolderAndKeepsTheGaps)
{
    const QString alpha = storedPath("work/projects/alpha");
    const QString projects = storedPath("work/projects");
    const QString other = storedPath("work/other");
    const auto model = makeModel();
    // Added in this order, the folders get ids 1 to 3 and positions 0 to 2, even without waiting
    // for a refresh in between.
    for (const char *folder : {"work/projects/alpha", "work/projects", "work/other"})
        model->addButtonTapped(url(folder));
    ASSERT_TRUE(waitForFavorites(*model, {alpha, projects, other}));

    // A second row for the same folder, written in another spelling.
    database().write([&](SQLite::Database &db) {
        // Written past the model, which would have refused it as a duplicate. The action's
        // position follows the same rule as an add: 4 + 1 + 7 = 12.
        FavoriteFolder::Draft(numberedID(50), projects + u'/', 7).insert().execute(db);
        QuickAction::save(numberedID(50), u"projects"_s, QuickActionKind::openFolder, u"folder"_s,
                          projects + u'/', 12, db);
    });
    ASSERT_TRUE(waitForFavorites(*model, {alpha, projects, other, projects + u'/'}));

    // A folder that is not stored is no failure and changes nothing.
    model->removeButtonTapped(url("home/Documents"));
    model->removeButtonTapped(std::nullopt);
    // One removal has to find both rows, ids 2 and 50, although only one is spelled with the slash
    // given here.
    model->removeButtonTapped(FileURL::fromPath(projects + u"/"_s));
    ASSERT_TRUE(waitForFavorites(*model, {alpha, other}));
    // Position 1 stays empty; the rows that remain are not renumbered.
    EXPECT_THAT(favoriteRows(database()), ElementsAre(lowerID(1) + u'|' + alpha + u"|0"_s,
                                                      lowerID(3) + u'|' + other + u"|2"_s));
    EXPECT_THAT(quickActionRows(database()),
                ElementsAre(lowerID(1) + u"|alpha|openFolder|folder|"_s + alpha + u"|5"_s,
                            lowerID(3) + u"|other|openFolder|folder|"_s + other + u"|7"_s));

    model->addButtonTapped(url("work/projects"));
    ASSERT_TRUE(waitForFavorites(*model, {alpha, other, projects}));
    // The next position is the largest stored one plus 1, here 2 + 1 = 3, so the gap at 1 is not
    // reused. The id is 4 because the removals drew none.
    EXPECT_EQ(favoriteRows(database()).value(2), lowerID(4) + u'|' + projects + u"|3"_s);

    model->task();
    // task() numbers the actions by order, not by stored position: 0, 2 and 3 become 7, 8 and 9
    // after the seven fixed rows.
    EXPECT_THAT(quickActionRows(database()).mid(7),
                ElementsAre(lowerID(1) + u"|alpha|openFolder|folder|"_s + alpha + u"|7"_s,
                            lowerID(3) + u"|other|openFolder|folder|"_s + other + u"|8"_s,
                            lowerID(4) + u"|projects|openFolder|folder|"_s + projects + u"|9"_s));
}

TEST_F(FavoritesViewModelTest, RenameRewritesThePathsAtAndBelowTheFolder)
{
    const QString work = storedPath("work");
    const auto model = makeModel();
    for (const char *folder : {"work/projects/alpha", "work/projects", "work/other"})
        model->addButtonTapped(url(folder));
    model->task();
    ASSERT_TRUE(waitForFavorites(
        *model, {work + u"/projects/alpha"_s, work + u"/projects"_s, work + u"/other"_s}));

    // The program renames the folder on disk first, then tells the model.
    ASSERT_EQ(std::rename(m_tree.path("work/projects").constData(),
                          m_tree.path("work/plans").constData()),
              0);
    // The old path names nothing on disk by now, so the stored paths have to be matched without
    // finding the folder there. alpha, below the folder, changes its path but keeps its title, and
    // other is untouched.
    model->renameStoredPaths(url("work/projects"), u"plans"_s);
    ASSERT_TRUE(waitForFavorites(
        *model, {work + u"/plans/alpha"_s, work + u"/plans"_s, work + u"/other"_s}));
    // Titles and payloads follow; kinds, symbols and positions stay.
    EXPECT_THAT(
        quickActionRows(database()).mid(7),
        ElementsAre(lowerID(1) + u"|alpha|openFolder|folder|"_s + work + u"/plans/alpha|7"_s,
                    lowerID(2) + u"|plans|openFolder|folder|"_s + work + u"/plans|8"_s,
                    lowerID(3) + u"|other|openFolder|folder|"_s + work + u"/other|9"_s));
    const QList<FavoriteButton> buttons = model->buttons(std::nullopt, {});
    // Four built-ins and three favorites; index 5 is the second favorite, which was renamed.
    ASSERT_EQ(buttons.size(), 7);
    EXPECT_EQ(buttons[5].title, u"plans"_s);
    EXPECT_EQ(buttons[5].url, FileURL::fromPath(work + u"/plans"_s));

    // A rename that touches no favorite writes nothing.
    const QStringList before = favoriteRows(database());
    model->renameStoredPaths(url("home/Desktop"), u"Table"_s);
    EXPECT_THAT(favoriteRows(database()), ElementsAreArray(before));
}

TEST_F(FavoritesViewModelTest, ARowWithAnUpperCaseIDCanBeRenamedAndRemoved)
{
    const QString alpha = storedPath("work/projects/alpha");
    const QString work = storedPath("work");
    // Written by hand, as another program may: the id reads back as the same UUID.
    database().write([&](SQLite::Database &db) {
        // SQLite compares text by case unless told otherwise, so a lookup with the lower-case text
        // of this UUID would miss the row.
        SQLite::Statement folder(db, "INSERT INTO favoriteFolders VALUES "
                                     "('ABCDEF01-2345-4678-9ABC-DEF012345678', ?, 0)");
        folder.bind(1, alpha.toStdString());
        folder.exec();
        SQLite::Statement action(db, "INSERT INTO quickActions VALUES "
                                     "('ABCDEF01-2345-4678-9ABC-DEF012345678', 'alpha', "
                                     "'openFolder', 'folder', ?, 5)");
        action.bind(1, alpha.toStdString());
        action.exec();
    });
    const auto model = makeModel();
    ASSERT_TRUE(waitForFavorites(*model, {alpha}));

    ASSERT_EQ(std::rename(m_tree.path("work/projects").constData(),
                          m_tree.path("work/plans").constData()),
              0);
    model->renameStoredPaths(url("work/projects"), u"plans"_s);
    ASSERT_TRUE(waitForFavorites(*model, {work + u"/plans/alpha"_s}));
    EXPECT_THAT(quickActionRows(database()),
                ElementsAre(u"ABCDEF01-2345-4678-9ABC-DEF012345678|alpha|openFolder|folder|"_s +
                            work + u"/plans/alpha|5"_s));

    model->removeButtonTapped(url("work/plans/alpha"));
    ASSERT_TRUE(waitForFavorites(*model, {}));
    EXPECT_THAT(favoriteRows(database()), IsEmpty());
    EXPECT_THAT(quickActionRows(database()), IsEmpty());
}

TEST_F(FavoritesViewModelTest, ButtonsListBuiltInsThenFavoritesMarkedBySameFolder)
{
    m_tree.makeSymlink("link", storedPath("work/projects").toUtf8().constData());
    const QString projects = storedPath("work/projects");
    const auto model = makeModel();
    model->addButtonTapped(url("work/projects"));
    // A favorite that denotes a built-in folder gives a second chip; so does one whose folder
    // is gone.
    database().write([&](SQLite::Database &db) {
        // These rows are written past the model, which would not add a built-in folder. The chips'
        // titles come from the path: "/" has no last part and shows as itself.
        FavoriteFolder::Draft(numberedID(0xa0), storedPath("home"), 1).insert().execute(db);
        FavoriteFolder::Draft(numberedID(0xa1), u"/no/such/folder"_s, 2).insert().execute(db);
        FavoriteFolder::Draft(numberedID(0xa2), u"/"_s, 3).insert().execute(db);
    });
    ASSERT_TRUE(
        waitForFavorites(*model, {projects, storedPath("home"), u"/no/such/folder"_s, u"/"_s}));

    // The current folder has a trailing slash and the open panel is given by a link, so both marks
    // rely on comparing resolved folders, not text.
    const QList<FavoriteButton> buttons = model->buttons(url("home/Desktop/"), {url("link")});
    // Builds an expected chip in the order of the struct's fields. The title is shown in all of
    // them, so only the last three flags vary: current, open in a panel, removable.
    const auto button = [](QString id, QString title, std::optional<QString> image, FileURL url,
                           bool current, bool open, bool removable) {
        return FavoriteButton{std::move(id), std::move(title), std::move(image),
                              true,          std::move(url),   current,
                              open,          removable};
    };
    // Only favorites can be removed. Built-ins keep the URL they were given, while a favorite has
    // its stored, resolved path, so the two chips for home may differ in URL.
    EXPECT_THAT(
        buttons,
        ElementsAre(button(u"home"_s, u"Home"_s, u"house"_s, url("home"), false, false, false),
                    button(u"documents"_s, u"Documents"_s, u"doc.text"_s, url("home/Documents"),
                           false, false, false),
                    button(u"downloads"_s, u"Downloads"_s, u"arrow.down.circle"_s,
                           url("home/Downloads"), false, false, false),
                    button(u"desktop"_s, u"Desktop"_s, u"desktopcomputer"_s, url("home/Desktop"),
                           true, false, false),
                    button(u"00000000-0000-4000-8000-000000000001"_s, u"projects"_s, u"folder"_s,
                           FileURL::fromPath(projects), false, true, true),
                    button(u"00000000-0000-4000-8000-0000000000A0"_s, u"home"_s, u"folder"_s,
                           FileURL::fromPath(storedPath("home")), false, false, true),
                    button(u"00000000-0000-4000-8000-0000000000A1"_s, u"folder"_s, u"folder"_s,
                           FileURL::fromPath(u"/no/such/folder"_s), false, false, true),
                    button(u"00000000-0000-4000-8000-0000000000A2"_s, u"/"_s, u"folder"_s,
                           FileURL::fromPath(u"/"_s), false, false, true)));

    struct Case
    {
        const char *name;
        std::optional<FileURL> current;
        QList<FileURL> open;
        QStringList currentIDs;
        QStringList openIDs;
    };
    const QString projectsID = u"00000000-0000-4000-8000-000000000001"_s;
    const QString homeFavoriteID = u"00000000-0000-4000-8000-0000000000A0"_s;
    // home/../home/ is home again, so both of its chips are marked open. The ids are listed in
    // chip order, built-ins before favorites.
    const Case cases[] = {
        {"no folder, no panels", std::nullopt, {}, {}, {}},
        {"the home folder is a built-in and a favorite",
         url("home"),
         {url("home/Documents"), url("home/../home/")},
         {u"home"_s, homeFavoriteID},
         {u"home"_s, u"documents"_s, homeFavoriteID}},
        {"a link denotes its target", url("link/"), {url("link")}, {projectsID}, {projectsID}},
        {"a folder inside a favorite is not the favorite",
         url("work/projects/alpha"),
         {url("work/other")},
         {},
         {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QStringList currentIDs;
        QStringList openIDs;
        for (const FavoriteButton &chip : model->buttons(testCase.current, testCase.open)) {
            if (chip.isCurrent)
                currentIDs.append(chip.id);
            if (chip.isOpenInPanel)
                openIDs.append(chip.id);
        }
        EXPECT_THAT(currentIDs, ElementsAreArray(testCase.currentIDs));
        EXPECT_THAT(openIDs, ElementsAreArray(testCase.openIDs));
    }
}

TEST_F(FavoritesViewModelTest, MatchesTellBuiltInsFromStoredFavorites)
{
    m_tree.makeSymlink("link", storedPath("work/projects").toUtf8().constData());
    const auto model = makeModel();
    model->addButtonTapped(url("work/projects"));
    ASSERT_TRUE(waitForFavorites(*model, {storedPath("work/projects")}));

    struct Case
    {
        const char *relative;
        bool builtIn;
        bool user;
    };
    // Only the folder itself counts: neither its parent work nor alpha below it matches, while a
    // trailing slash or a link makes no difference.
    const Case cases[] = {
        {"home", true, false},          {"home/Downloads/", true, false},
        {"work/projects", false, true}, {"work/projects/", false, true},
        {"link", false, true},          {"work/projects/alpha", false, false},
        {"work", false, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.relative);
        EXPECT_EQ(model->matchesBuiltIn(url(testCase.relative)), testCase.builtIn);
        EXPECT_EQ(model->matchesUser(url(testCase.relative)), testCase.user);
    }
}

TEST_F(FavoritesViewModelTest, AnotherWindowsModelSeesEveryCommittedWrite)
{
    const QString other = storedPath("work/other");
    // Two models on one database, with no direct link between them: what one writes reaches the
    // other through its observed query.
    FavoritesViewModel first;
    FavoritesViewModel second;
    ASSERT_TRUE(waitForFavorites(second, {}));

    first.addButtonTapped(url("work/other"));
    ASSERT_TRUE(waitForFavorites(second, {other}));
    EXPECT_EQ(second.buttons(std::nullopt, {}).value(4).url, FileURL::fromPath(other));
    // The second model knows it now: adding it again there is refused.
    second.addButtonTapped(url("work/other"));
    EXPECT_EQ(favoriteRows(database()).size(), 1);

    ASSERT_TRUE(waitForFavorites(first, {other}));
    // Removed by the model that did not add it; the quick action written by the first goes too.
    second.removeButtonTapped(url("work/other"));
    ASSERT_TRUE(waitForFavorites(first, {}));
    EXPECT_THAT(quickActionRows(database()), IsEmpty());
}

TEST_F(FavoritesViewModelTest, AnAddWithoutANextPositionWritesNothingAndIsReported)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const char *name;
        std::int64_t storedPosition;
    };
    // The favorite's own position, then its quick action's (4 + 1 + position), run out.
    const Case cases[] = {
        {"no position after the largest", largest},
        {"no quick-action position after the new one", largest - 4},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        database().write([&](SQLite::Database &db) {
            // Clears the row of the case before, whose position would otherwise decide the next
            // one.
            db.exec("DELETE FROM favoriteFolders");
            // largest + 1 does not fit in 64 bits. With largest - 4 the new favorite would get
            // largest - 3, which fits, but its action would need 5 + largest - 3 = largest + 2.
            // This insert writes no quick action, so that table stays empty unless the add leaves
            // something.
            FavoriteFolder::Draft(numberedID(99), u"/stored"_s, testCase.storedPosition)
                .insert()
                .execute(db);
        });
        const auto model = makeModel();
        ASSERT_TRUE(waitForFavorites(*model, {u"/stored"_s}));
        const QStringList before = favoriteRows(database());

        // Starts after the setup, so that the single message counted below is the add's.
        Testing::IssueCapture capture;
        model->addButtonTapped(url("work/other"));
        EXPECT_THAT(favoriteRows(database()), ElementsAreArray(before));
        // In the second case the favorite alone would have fitted, so an empty table here and
        // unchanged favorites mean that the two rows are written together or not at all.
        EXPECT_THAT(quickActionRows(database()), IsEmpty());
        EXPECT_EQ(capture.messages().size(), 1);
    }
}

} // namespace
} // namespace Bifold
