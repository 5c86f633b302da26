/*
 * Tests how favourite folders are stored in and read from SQLite, and how an observed query keeps
 * its rows in step with their table. Most tests write through drafts or raw SQL, then read the
 * rows back in order of position; the decoding tests feed handmade rows straight to the decoder.
 * Raw SQL is used where a value has to get past the types that would normally shape it. The
 * observed query is driven by committed writes and answers through the event loop, so those tests
 * wait for a signal or a message.
 */
#include "Bifold/Database/FavoriteFolder.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/DeleteQuery.h"
#include "Bifold/Database/ObservedQuery.h"
#include "Bifold/Database/UpdateQuery.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/IssueCapture.h"

#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

// Written in capitals on purpose: parsing ignores case, and the stored text is later expected in
// small letters.
const QUuid firstId = QUuid::fromString(u"8B1C0E2A-6F4D-4A1B-9C30-0000000000AA"_s);
const QUuid secondId = QUuid::fromString(u"0f0e0d0c-0b0a-4908-8706-050403020100"_s);

// Gives a database with the folders table made by its real migration, so the tests meet the
// table's own defaults and constraints.
std::shared_ptr<DatabasePool> openFavorites()
{
    auto database = DatabasePool::openTemporary();
    DatabaseMigrator migrator;
    registerFavoriteFoldersMigration(migrator);
    migrator.migrate(*database);
    return database;
}

// Reads all folders, lowest position first. Position is the only sort key, so it alone does not
// decide the order of equal positions.
QList<FavoriteFolder> fetchByPosition(const DatabasePool &database)
{
    return Testing::await(database.read([](SQLite::Database &db) {
        return FavoriteFolder::all()
            .order({FavoriteFolder::Columns::position.ascending()})
            .fetchAll(db);
    }));
}

TEST(FavoriteFolder, RoundTripsIdsPathsAndPositionsAsStored)
{
    const auto database = openFavorites();
    // 2^63 - 1 cannot be held exactly by a double, so a detour through floating point on the way
    // in or out would show.
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    database->write([&](SQLite::Database &db) {
        // The first path has a letter outside ASCII, the second a space. Both have position 4, to
        // show that positions need not be unique.
        FavoriteFolder::Draft(firstId, u"/home/u/Müsik"_s, 4).insert().execute(db);
        FavoriteFolder::Draft(secondId, u"/srv/a b"_s, 4).insert().execute(db);
        FavoriteFolder::Draft(QUuid::createUuid(), u"/x"_s, largest).insert().execute(db);
        FavoriteFolder::Draft(QUuid::createUuid(), u"/y"_s, -1).insert().execute(db);
    });

    const QList<FavoriteFolder> folders = fetchByPosition(*database);
    ASSERT_EQ(folders.size(), 4);
    // Negative positions are kept and sort first: -1, 4, 4, then the largest.
    EXPECT_EQ(folders[0].position, -1);
    EXPECT_EQ(folders[1].id, firstId);
    EXPECT_EQ(folders[1].path, u"/home/u/Müsik"_s);
    EXPECT_EQ(folders[1].position, 4);
    EXPECT_EQ(folders[2].id, secondId) << "equal positions are both kept";
    EXPECT_EQ(folders[3].position, largest);

    // Reads the column as plain text, past the row decoder. The decoder also accepts capitals and
    // would hide how the id was written.
    const QString storedId = database->write([](SQLite::Database &db) {
        SQLite::Statement statement(db,
                                    "SELECT id FROM favoriteFolders WHERE path = '/home/u/Müsik'");
        statement.executeStep();
        return QString::fromUtf8(statement.getColumn(0).getText());
    });
    EXPECT_EQ(storedId, u"8b1c0e2a-6f4d-4a1b-9c30-0000000000aa"_s);
}

TEST(FavoriteFolder, APathThatIsNotValidUtf8IsStoredWithItsExactBytes)
{
    const auto database = openFavorites();
    // The byte E9 opens a three-byte sequence in UTF-8, but the "o" after it cannot continue one,
    // so the name is not valid text. Linux file names may hold such bytes.
    const QByteArray bytes("/home/u/f\xE9o");
    const QString path = decodeFileName(std::string_view(bytes.constData(), size_t(bytes.size())));
    database->write([&](SQLite::Database &db) {
        FavoriteFolder::Draft(firstId, path, 0).insert().execute(db);
    });

    const QList<FavoriteFolder> folders = fetchByPosition(*database);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].path, path);
    // Comparing strings alone would not do: a replacement character could survive the database
    // while the original byte was lost. Encoding back to bytes shows that the name still leads to
    // the same file.
    EXPECT_EQ(encodeFileName(folders[0].path), bytes);
}

TEST(FavoriteFolder, ADraftWithoutIdGetsOneFromTheDatabase)
{
    const auto database = openFavorites();
    database->write([](SQLite::Database &db) {
        // No id is given, so the table's default must supply one.
        FavoriteFolder::Draft(std::nullopt, u"/a"_s, 0).insert().execute(db);
        FavoriteFolder::Draft(std::nullopt, u"/b"_s, 1).insert().execute(db);
    });
    const QList<FavoriteFolder> folders = fetchByPosition(*database);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_FALSE(folders[0].id.isNull());
    // Two rows are needed to show that the default is worked out for each insert and is not a
    // fixed value.
    EXPECT_NE(folders[0].id, folders[1].id);
}

// Rows are decoded from arbitrary selects, so that values the table's constraints would keep
// out (NULLs in required columns) can be tried as well.
TEST(FavoriteFolder, DecodesOnlyWellFormedRows)
{
    using Reason = RowDecodingError::Reason;
    // An absent failure means that the row must decode; otherwise decoding must fail for exactly
    // this reason.
    struct Case
    {
        const char *select;
        std::optional<Reason> failure;
    };
    // The columns are id, path and position. Ids are accepted in either case but only with hyphens
    // and without braces, which is stricter than QUuid::fromString(), as that takes braces. A
    // column that is absent counts the same as one that is NULL.
    const Case cases[] = {
        {"SELECT '8b1c0e2a-6f4d-4a1b-9c30-0000000000aa', '/a', 3", std::nullopt},
        {"SELECT '8B1C0E2A-6F4D-4A1B-9C30-0000000000AA', '/a', 3", std::nullopt},
        {"SELECT '8b1c0e2a6f4d4a1b9c300000000000aa', '/a', 3", Reason::invalidUuid},
        {"SELECT '{8b1c0e2a-6f4d-4a1b-9c30-0000000000aa}', '/a', 3", Reason::invalidUuid},
        {"SELECT '8b1c0e2a-6f4d-4a1b-9c30-0000000000ag', '/a', 3", Reason::invalidUuid},
        {"SELECT 'home', '/a', 3", Reason::invalidUuid},
        {"SELECT NULL, '/a', 3", Reason::missingColumn},
        {"SELECT '8b1c0e2a-6f4d-4a1b-9c30-0000000000aa', NULL, 3", Reason::missingColumn},
        {"SELECT '8b1c0e2a-6f4d-4a1b-9c30-0000000000aa', '/a', NULL", Reason::missingColumn},
        {"SELECT '8b1c0e2a-6f4d-4a1b-9c30-0000000000aa', '/a'", Reason::missingColumn},
    };
    // The migration is not run, as the selects consist of constants and touch no table.
    const auto database = DatabasePool::openTemporary();
    database->write([&](SQLite::Database &db) {
        for (const Case &testCase : cases) {
            SCOPED_TRACE(testCase.select);
            SQLite::Statement statement(db, testCase.select);
            // The decoder reads the statement's current row, so the statement must have been
            // stepped first.
            ASSERT_TRUE(statement.executeStep());
            RowDecoder row(statement);
            try {
                const FavoriteFolder folder = FavoriteFolder::decode(row);
                // Reached only when decoding succeeded, so a case that names a reason fails here.
                EXPECT_FALSE(testCase.failure.has_value());
                // Both accepted spellings must give the same id.
                EXPECT_EQ(folder.id, firstId);
                EXPECT_EQ(folder.path, u"/a"_s);
                EXPECT_EQ(folder.position, 3);
            } catch (const RowDecodingError &error) {
                // This also covers rows that should have decoded: their expected failure is empty
                // and equals no reason.
                EXPECT_EQ(std::optional(error.reason()), testCase.failure) << error.what();
            }
        }
    });
}

// The counterpart to the case above in which a NULL id is refused: a draft may lack its id, as the
// database can supply it on insert.
TEST(FavoriteFolder, ADraftReadsANullIdAsAbsent)
{
    const auto database = DatabasePool::openTemporary();
    database->write([](SQLite::Database &db) {
        SQLite::Statement statement(db, "SELECT NULL, '/a', 3");
        ASSERT_TRUE(statement.executeStep());
        RowDecoder row(statement);
        const FavoriteFolder::Draft draft = FavoriteFolder::Draft::decode(row);
        EXPECT_FALSE(draft.id.has_value());
        EXPECT_EQ(draft.path, u"/a"_s);
        EXPECT_EQ(draft.position, 3);
    });
}

TEST(FavoriteFolder, OneUndecodableRowFailsTheWholeRead)
{
    const auto database = openFavorites();
    database->write([](SQLite::Database &db) {
        FavoriteFolder::Draft(firstId, u"/a"_s, 0).insert().execute(db);
        // Raw SQL gets past the draft, which takes only a QUuid, and the table accepts the text.
        db.exec("INSERT INTO favoriteFolders VALUES ('not a uuid', '/b', 1)");
    });
    // The good row is not returned on its own: a caller gets the whole list or the error, and the
    // error passes through the awaited read.
    EXPECT_THROW(static_cast<void>(fetchByPosition(*database)), RowDecodingError);
}

TEST(FavoriteFolder, UpdatesAndDeletesTouchOnlyTheRowsTheyName)
{
    const auto database = openFavorites();
    using Columns = FavoriteFolder::Columns;
    database->write([](SQLite::Database &db) {
        FavoriteFolder::Draft(firstId, u"/a"_s, 0).insert().execute(db);
        FavoriteFolder::Draft(secondId, u"/b"_s, 1).insert().execute(db);
        // A bystander that no query below names; it must be there at the end.
        FavoriteFolder::Draft(std::nullopt, u"/c"_s, 2).insert().execute(db);
        // The executed queries return the number of rows they touched, which is what the
        // expectations compare.
        EXPECT_EQ(UpdateQuery(FavoriteFolder::table)
                      .set(Columns::path, u"/a2"_s)
                      .filter(Columns::id.equals(sqlValue(firstId)))
                      .execute(db),
                  1);
        // One id exists and one is random, so the count is 1: an unknown id in the list is no
        // error.
        EXPECT_EQ(DeleteQuery(FavoriteFolder::table)
                      .filter(Columns::id.in({sqlValue(secondId), sqlValue(QUuid::createUuid())}))
                      .execute(db),
                  1);
        // An empty list must match nothing. If the filter were dropped instead, the two remaining
        // rows would be deleted.
        EXPECT_EQ(DeleteQuery(FavoriteFolder::table).filter(Columns::id.in({})).execute(db), 0);
    });
    const QList<FavoriteFolder> folders = fetchByPosition(*database);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].path, u"/a2"_s);
    EXPECT_EQ(folders[1].path, u"/c"_s);
}

TEST(ObservedQuery, FetchesAtOnceAndRefreshesAfterEachCommittedWriteToItsTable)
{
    const auto database = openFavorites();
    database->write([](SQLite::Database &db) {
        FavoriteFolder::Draft(firstId, u"/a"_s, 5).insert().execute(db);
        db.exec("CREATE TABLE unrelated (x INTEGER)");
    });
    const auto byPosition =
        FavoriteFolder::all().order({FavoriteFolder::Columns::position.ascending()});
    // Building the query object starts the first fetch, but its rows arrive only once the event
    // loop runs. The spy can therefore be attached afterwards without missing the signal.
    ObservedQuery<FavoriteFolder> observed(database, byPosition);
    QSignalSpy refreshed(&observed, &ObservedQueryBase::rowsChanged);
    EXPECT_TRUE(observed.rows().isEmpty()) << "empty until the first fetch";
    ASSERT_TRUE(refreshed.wait(5000));
    // Asserted rather than expected, since later checks index into the rows.
    ASSERT_EQ(observed.rows().size(), 1);

    // A second observer (another window's model) writes; the first one follows.
    ObservedQuery<FavoriteFolder> other(database, byPosition);
    database->write([](SQLite::Database &db) {
        FavoriteFolder::Draft(secondId, u"/b"_s, 1).insert().execute(db);
    });
    ASSERT_TRUE(refreshed.wait(5000));
    ASSERT_EQ(observed.rows().size(), 2);
    // The new row has position 1 and comes before the older one at 5, so a refresh applies the
    // query's order again and does not just append.
    EXPECT_EQ(observed.rows()[0].id, secondId);

    // Writes to other tables do not refresh it; the next write to its own table does, once.
    refreshed.clear();
    // No waiting between the two writes. A refresh caused by the unrelated table would add to the
    // count, or arrive first with the rows still there.
    database->write([](SQLite::Database &db) { db.exec("INSERT INTO unrelated VALUES (1)"); });
    database->write([](SQLite::Database &db) { db.exec("DELETE FROM favoriteFolders"); });
    ASSERT_TRUE(refreshed.wait(5000));
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_TRUE(observed.rows().isEmpty());
}

// Begins with one successful fetch, so that there are rows to lose when the next one fails.
TEST(ObservedQuery, AFailedFetchKeepsTheRowsAndIsReported)
{
    const auto database = openFavorites();
    database->write([](SQLite::Database &db) {
        FavoriteFolder::Draft(firstId, u"/a"_s, 0).insert().execute(db);
    });
    ObservedQuery<FavoriteFolder> observed(database, FavoriteFolder::all());
    QSignalSpy refreshed(&observed, &ObservedQueryBase::rowsChanged);
    ASSERT_TRUE(refreshed.wait(5000));

    // Made after the first fetch has finished, so that only the failure below is captured.
    const Testing::IssueCapture capture;
    database->write([](SQLite::Database &db) {
        db.exec("INSERT INTO favoriteFolders VALUES ('broken', '/b', 1)");
    });
    // The event loop has not run since the write, so nothing of its refresh is lost by clearing
    // here.
    refreshed.clear();
    // Waits for the report and not for the signal, as a failed fetch is expected to send none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !capture.messages().isEmpty(); }, 5000));
    EXPECT_TRUE(refreshed.isEmpty()) << "no rows from a failed fetch";
    ASSERT_EQ(capture.messages().size(), 1);
    // The report has to contain the id that could not be decoded, so that the bad row can be
    // found.
    EXPECT_THAT(capture.messages()[0].toStdString(), testing::HasSubstr("broken"));
    // The earlier row stays: the list is neither emptied nor filled with the part that could be
    // read.
    ASSERT_EQ(observed.rows().size(), 1);
    EXPECT_EQ(observed.rows()[0].id, firstId);
}

} // namespace
} // namespace Bifold
