/*
 * Checks quick actions in a temporary SQLite database: the text of their kinds, saving by id, the
 * stored columns, title search and row decoding. Most tests open a migrated database, save rows in
 * a write and read them back through helpers that await the read. The last one needs no table, as
 * it decodes rows made from literal SELECT statements.
 */
#include "Spotlight/QuickAction.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "TestSupport/Coroutines.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace Bifold {
namespace {

QUuid fixedId(int number)
{
    // Pads the number with zeros to the 12 digits of the last UUID group, so 7 ends in
    // 000000000007. The letters are upper case here, which lets a later test show that ids are
    // stored in lower case.
    return QUuid::fromString(u"8B1C0E2A-6F4D-4A1B-9C30-%1"_s.arg(number, 12, 10, QChar(u'0')));
}

std::shared_ptr<DatabasePool> openDatabase()
{
    auto database = DatabasePool::openTemporary();
    DatabaseMigrator migrator;
    registerFavoriteFoldersMigration(migrator);
    registerQuickActionsMigration(migrator);
    // Both migrations must be registered by now; without this call the quickActions table would
    // not exist when the tests save rows.
    migrator.migrate(*database);
    return database;
}

// The rows the favorites model writes with the four built-in folders and no favorites.
void saveFixedRows(DatabasePool &database)
{
    using Kind = QuickActionKind;
    // Positions 0 to 6 follow ids 1 to 7, so in a list sorted by position, index n holds fixedId(n
    // + 1).
    database.write([](SQLite::Database &db) {
        QuickAction::save(fixedId(1), u"Home"_s, Kind::openFolder, u"house"_s, u"home"_s, 0, db);
        QuickAction::save(fixedId(2), u"Documents"_s, Kind::openFolder, u"doc.text"_s,
                          u"documents"_s, 1, db);
        QuickAction::save(fixedId(3), u"Downloads"_s, Kind::openFolder, u"arrow.down.circle"_s,
                          u"downloads"_s, 2, db);
        QuickAction::save(fixedId(4), u"Desktop"_s, Kind::openFolder, u"desktopcomputer"_s,
                          u"desktop"_s, 3, db);
        QuickAction::save(fixedId(5), u"Favorites"_s, Kind::showFavorites, u"star"_s, QString(), 4,
                          db);
        QuickAction::save(fixedId(6), u"Open in Terminal"_s, Kind::run, u"terminal"_s,
                          u"openInTerminal"_s, 5, db);
        QuickAction::save(fixedId(7), u"Disk Space"_s, Kind::run, u"internaldrive"_s,
                          u"diskSpace"_s, 6, db);
    });
}

QStringList matchingTitles(const DatabasePool &database, const QString &text)
{
    // The text is copied into the lambda, and await hands over the rows once the read has
    // finished.
    const QList<QuickAction> actions = Testing::await(database.read(
        [text](SQLite::Database &db) { return QuickAction::matching(text).fetchAll(db); }));
    QStringList titles;
    for (const QuickAction &action : actions)
        titles.append(action.title);
    return titles;
}

// Sorts by position alone, so rows that share a position come in no fixed order.
QList<QuickAction> allByPosition(const DatabasePool &database)
{
    return Testing::await(database.read([](SQLite::Database &db) {
        return SelectQuery<QuickAction>()
            .order({QuickAction::Columns::position.ascending()})
            .fetchAll(db);
    }));
}

TEST(QuickActionKind, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(QuickActionKind::openFolder), u"openFolder"_s);
    EXPECT_EQ(rawValue(QuickActionKind::showFavorites), u"showFavorites"_s);
    EXPECT_EQ(rawValue(QuickActionKind::run), u"run"_s);
    // Each listed kind must survive the way to text and back; the lookups after the loop show that
    // a difference in case alone gives no kind.
    for (const QuickActionKind kind : allQuickActionKinds)
        EXPECT_EQ(quickActionKind(rawValue(kind)), kind);
    EXPECT_EQ(quickActionKind(u"Run"), std::nullopt);
    EXPECT_EQ(quickActionKind(u"openfolder"), std::nullopt);
    EXPECT_EQ(quickActionKind(u""), std::nullopt);
}

TEST(QuickAction, SaveInsertsANewIdAndOverwritesAnExistingOneOnly)
{
    const auto database = openDatabase();
    saveFixedRows(*database);
    const QUuid id = QUuid::createUuid();
    database->write([&](SQLite::Database &db) {
        // Same title and position as existing rows: they stay untouched.
        QuickAction::save(id, u"Home"_s, QuickActionKind::openFolder, u"folder"_s, u"/a"_s, 0, db);
    });
    // Only the count is checked here: the new row and "Home" both have position 0, so their order
    // is open.
    ASSERT_EQ(allByPosition(*database).size(), 8);

    // The same id with every other field changed. The count stays at 8 instead of reaching 9, and
    // position 42 moves the row to the end, at index 7.
    database->write([&](SQLite::Database &db) {
        QuickAction::save(id, u"Other"_s, QuickActionKind::run, u"star"_s, u"diskSpace"_s, 42, db);
    });
    const QList<QuickAction> actions = allByPosition(*database);
    ASSERT_EQ(actions.size(), 8);
    EXPECT_EQ(actions[0].id, fixedId(1));
    EXPECT_EQ(actions[0].title, u"Home"_s);
    EXPECT_EQ(actions[0].symbol, u"house"_s);
    const QuickAction &saved = actions[7];
    EXPECT_EQ(saved.id, id);
    EXPECT_EQ(saved.title, u"Other"_s);
    EXPECT_EQ(saved.kind, QuickActionKind::run);
    EXPECT_EQ(saved.symbol, u"star"_s);
    EXPECT_EQ(saved.payload, u"diskSpace"_s);
    EXPECT_EQ(saved.position, 42);
}

TEST(QuickAction, StoresTheFixedRowsWithLowerCaseIds)
{
    const auto database = openDatabase();
    saveFixedRows(*database);
    // Reads the table with plain SQL, so the comparison is with the stored text and not with what
    // QuickAction would decode. write() passes the lambda's result on.
    const QStringList rows = database->write([](SQLite::Database &db) {
        QStringList lines;
        SQLite::Statement statement(db, "SELECT id, title, kind, symbol, payload, position FROM "
                                        "quickActions ORDER BY position");
        while (statement.executeStep()) {
            QStringList fields;
            // All six columns are read as text, including the integer position, so that each row
            // becomes one line joined by "|". The null payload of "Favorites" shows as nothing
            // between two bars.
            for (int column = 0; column < 6; ++column)
                fields.append(QString::fromUtf8(statement.getColumn(column).getText()));
            lines.append(fields.join(u'|'));
        }
        return lines;
    });
    EXPECT_THAT(
        rows,
        ElementsAre(
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000001|Home|openFolder|house|home|0"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000002|Documents|openFolder|doc.text|documents|1"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000003|Downloads|openFolder|arrow.down.circle|downloads|2"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000004|Desktop|openFolder|desktopcomputer|desktop|3"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000005|Favorites|showFavorites|star||4"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000006|Open in Terminal|run|terminal|openInTerminal|5"_s,
            u"8b1c0e2a-6f4d-4a1b-9c30-000000000007|Disk Space|run|internaldrive|diskSpace|6"_s));
}

TEST(QuickAction, MatchingFindsTitlesContainingTheTextInTheLaunchersOrder)
{
    struct Case
    {
        QString text;
        QStringList titles;
    };
    // Empty text gives all rows by position. Other text puts titles beginning with it first and
    // sorts by title within each group, ignoring case: "o" gives "Open in Terminal", then
    // "Desktop" to "Home" alphabetically, and leaves out "Disk Space", which has no "o".
    const Case cases[] = {
        {u""_s,
         {u"Home"_s, u"Documents"_s, u"Downloads"_s, u"Desktop"_s, u"Favorites"_s,
          u"Open in Terminal"_s, u"Disk Space"_s}},
        // Titles that begin with the text first, even when another sorts before them.
        {u"o"_s,
         {u"Open in Terminal"_s, u"Desktop"_s, u"Documents"_s, u"Downloads"_s, u"Favorites"_s,
          u"Home"_s}},
        {u"d"_s, {u"Desktop"_s, u"Disk Space"_s, u"Documents"_s, u"Downloads"_s}},
        {u"DO"_s, {u"Documents"_s, u"Downloads"_s}},
        // Blanks are part of the text.
        {u" "_s, {u"Disk Space"_s, u"Open in Terminal"_s}},
        {u" s"_s, {u"Disk Space"_s}},
        {u"_"_s, {}},
        {u"%"_s, {}},
        {u"ome"_s, {u"Home"_s}},
        {u"xyz"_s, {}},
    };
    const auto database = openDatabase();
    saveFixedRows(*database);
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        // Compares order and length too, so an extra title fails as well as a misplaced one.
        EXPECT_THAT(matchingTitles(*database, testCase.text), ElementsAreArray(testCase.titles));
    }
}

TEST(QuickAction, MatchingTakesWildcardsLiterallyAndSkipsUnknownKinds)
{
    struct Case
    {
        QString text;
        QStringList titles;
    };
    // "y_d" tells a literal underscore from a wildcard, which would also match "myXdir". For "my",
    // ignoring case puts "my_dir" first, since an underscore sorts before a lower-case x but after
    // an upper-case X.
    const Case cases[] = {
        {u"\\"_s, {u"a\\b"_s}},
        {u"%"_s, {u"50%"_s}},
        {u"_"_s, {u"my_dir"_s}},
        {u"y_d"_s, {u"my_dir"_s}},
        {u"my"_s, {u"my_dir"_s, u"myXdir"_s}},
        // Titles equal but for ASCII case come by position.
        {u"beta"_s, {u"beta"_s, u"Beta"_s}},
        {u""_s, {u"beta"_s, u"Beta"_s, u"a\\b"_s, u"50%"_s, u"my_dir"_s, u"myXdir"_s}},
    };
    const auto database = openDatabase();
    database->write([](SQLite::Database &db) {
        // Each call makes a fresh id, so it adds a row and never overwrites one.
        const auto folder = [&](const QString &title, std::int64_t position) {
            QuickAction::save(QUuid::createUuid(), title, QuickActionKind::openFolder, u"folder"_s,
                              u"/"_s + title, position, db);
        };
        folder(u"a\\b"_s, 10);
        folder(u"50%"_s, 11);
        folder(u"my_dir"_s, 12);
        folder(u"myXdir"_s, 13);
        // Saved before "beta" but with the higher position, so neither insertion order nor byte
        // order would give the expected "beta", "Beta".
        folder(u"Beta"_s, 2);
        folder(u"beta"_s, 1);
        // Neither a NULL kind nor an unknown one is ever selected or decoded.
        QuickAction::Draft(u"my null"_s, u"x"_s, u""_s, 0).insert().execute(db);
        // Written as SQL because save() takes a QuickActionKind and can't express 'Run', which
        // differs from a real kind only in case. This row and the NULL one have titles beginning
        // with "my" and position 0, so they would turn up in the "my" and empty searches if they
        // were not filtered out.
        db.exec("INSERT INTO quickActions VALUES ('8b1c0e2a-6f4d-4a1b-9c30-0000000000ff', "
                "'my bogus', 'Run', 'x', '', 0)");
    });
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_THAT(matchingTitles(*database, testCase.text), ElementsAreArray(testCase.titles));
    }
}

TEST(QuickAction, DecodingRejectsAnUnknownKindAndReadsANullOneAsNone)
{
    const auto database = DatabasePool::openTemporary();
    database->write([](SQLite::Database &db) {
        // A SELECT of literals yields one row without any table. Its values stand in the order id,
        // title, kind, symbol, payload, position.
        SQLite::Statement unknown(db, "SELECT '8b1c0e2a-6f4d-4a1b-9c30-000000000001', 't', "
                                      "'folder', 's', 'p', 1");
        // The step loads the row, so it has to come before decoding. A failed assertion here
        // leaves only the lambda.
        ASSERT_TRUE(unknown.executeStep());
        RowDecoder unknownRow(unknown);
        try {
            static_cast<void>(QuickAction::decode(unknownRow));
            // Reached only when decoding returns normally, so a missing exception fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "an unknown kind must not decode";
        } catch (const RowDecodingError &error) {
            EXPECT_EQ(error.reason(), RowDecodingError::Reason::dataCorrupted);
        }

        // NULL is treated differently from unknown text: a draft accepts it for both id and kind
        // and leaves them without a value, while the other columns decode as usual.
        SQLite::Statement none(db, "SELECT NULL, 't', NULL, 's', 'p', 1");
        ASSERT_TRUE(none.executeStep());
        RowDecoder noneRow(none);
        const QuickAction::Draft draft = QuickAction::Draft::decode(noneRow);
        EXPECT_FALSE(draft.id.has_value());
        EXPECT_FALSE(draft.kind.has_value());
        EXPECT_EQ(draft.title, u"t"_s);
        EXPECT_EQ(draft.position, 1);
    });
}

} // namespace
} // namespace Bifold
