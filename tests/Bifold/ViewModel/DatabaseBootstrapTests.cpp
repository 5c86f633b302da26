/*
 * Opens real SQLite files through the start-up code and checks the schema it leaves, a second
 * start, starts that fail and two processes starting together. bootstrapDatabase() puts the opened
 * pool into the dependencies it is given, or throws and leaves that slot null; the tests then read
 * the file back. Live dependencies lead to one fixed path, which makes that file shared state: a
 * test that needs it absent has to clear it, side files included, or follow one that does. The two
 * death tests judge the start-up by a child's exit status and error output.
 */
#include "Bifold/ViewModel/DatabaseBootstrap.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Dependency/Dependencies.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace Bifold {
namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString liveDatabasePath()
{
    return dataFolder() + u"/bifold.db"_s;
}

// What a test compares of a database. A length of 0 means that the table does not exist.
struct SchemaFacts
{
    QString journalMode;
    QStringList migrations;
    std::int64_t favoriteFoldersLength = 0;
    std::int64_t quickActionsLength = 0;
};

SchemaFacts readSchema(const DatabasePool &database)
{
    return Testing::await(database.read([](SQLite::Database &db) {
        SchemaFacts facts;
        SQLite::Statement mode(db, "PRAGMA journal_mode");
        mode.executeStep();
        facts.journalMode = QString::fromUtf8(mode.getColumn(0).getText());
        facts.migrations = DatabaseMigrator::appliedIdentifiers(db);
        // SQLite keeps the text of a table's CREATE statement, so its length is a cheap check that
        // notices even a change in spacing.
        SQLite::Statement lengths(db, "SELECT name, length(sql) FROM sqlite_master WHERE name IN "
                                      "('favoriteFolders', 'quickActions')");
        while (lengths.executeStep()) {
            const std::string name = lengths.getColumn(0).getString();
            (name == "favoriteFolders" ? facts.favoriteFoldersLength : facts.quickActionsLength) =
                lengths.getColumn(1).getInt64();
        }
        return facts;
    }));
}

TEST(DatabaseBootstrap, AFirstStartCreatesTheFileInTheDataFolderWithBothTables)
{
    // The data folder itself is made when missing.
    ASSERT_TRUE(QDir(dataFolder()).removeRecursively());

    ScopedDependencies dependencies(Dependencies::live());
    bootstrapDatabase(*dependencies);

    ASSERT_NE(dependencies->defaultDatabase, nullptr);
    EXPECT_EQ(dependencies->defaultDatabase->path(), liveDatabasePath());
    EXPECT_TRUE(QFileInfo::exists(liveDatabasePath()));
    const SchemaFacts facts = readSchema(*dependencies->defaultDatabase);
    EXPECT_EQ(facts.journalMode, u"wal"_s);
    EXPECT_EQ(facts.favoriteFoldersLength, 166);
    EXPECT_EQ(facts.quickActionsLength, 232);
    EXPECT_THAT(facts.migrations,
                ElementsAre(u"Create 'favoriteFolders' table"_s, u"Create 'quickActions' table"_s));
}

TEST(DatabaseBootstrap, ALaterStartAppliesNothingAndKeepsEveryRow)
{
    {
        ScopedDependencies dependencies(Dependencies::live());
        bootstrapDatabase(*dependencies);
        // Both tables have to be empty here, since the counts below expect exactly one row in
        // each. The block ends the first start's dependencies before the second start opens the
        // same file.
        dependencies->defaultDatabase->write([](SQLite::Database &db) {
            db.exec("INSERT INTO favoriteFolders VALUES "
                    "('8b1c0e2a-6f4d-4a1b-9c30-000000000011', '/srv', 0)");
            db.exec("INSERT INTO quickActions VALUES "
                    "('8b1c0e2a-6f4d-4a1b-9c30-000000000011', 'srv', 'openFolder', 'folder', "
                    "'/srv', 7)");
        });
    }
    ScopedDependencies dependencies(Dependencies::live());
    bootstrapDatabase(*dependencies);
    const auto counts =
        Testing::await(dependencies->defaultDatabase->read([](SQLite::Database &db) {
            return std::pair(db.execAndGet("SELECT count(*) FROM favoriteFolders").getInt(),
                             db.execAndGet("SELECT count(*) FROM quickActions").getInt());
        }));
    EXPECT_EQ(counts, std::pair(1, 1));
    EXPECT_EQ(readSchema(*dependencies->defaultDatabase).migrations.size(), 2);
}

TEST(DatabaseBootstrap, FailsAndLeavesNoDatabaseWhenTheFileCannotBeMigratedOrOpened)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> prepare;
    };
    const Case cases[] = {
        {"a table of the schema exists without its record",
         [](const QString &path) {
             SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             db.exec("CREATE TABLE favoriteFolders (path TEXT)");
         }},
        {"the second table exists without its record",
         [](const QString &path) {
             SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             // Here the favoriteFolders migration has nothing in its way; the clash comes with
             // quickActions, and the start still has to fail as a whole.
             db.exec("CREATE TABLE quickActions (title TEXT)");
         }},
        {"the file is not a database",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // These bytes lack the header text that an SQLite file begins with.
             file.write(QByteArray(2048, 'z'));
         }},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A -wal or -shm file of the case before could be read as part of the new file, so all
        // three go.
        QFile::remove(liveDatabasePath());
        QFile::remove(liveDatabasePath() + u"-wal"_s);
        QFile::remove(liveDatabasePath() + u"-shm"_s);
        testCase.prepare(liveDatabasePath());

        ScopedDependencies dependencies(Dependencies::live());
        EXPECT_ANY_THROW(bootstrapDatabase(*dependencies));
        EXPECT_EQ(dependencies->defaultDatabase, nullptr);
    }
}

void removeLiveDatabase()
{
    // QFile::remove() only returns false for a file that is missing, so this also works when there
    // is nothing to remove.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(liveDatabasePath() + suffix);
}

TEST(DatabaseBootstrap, TwoFirstStartsAtOnceBothSucceedAndApplyEachMigrationOnce)
{
    const Testing::HangGuard guard(120);
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    // Whether the two starts really overlap is a matter of timing, so one round proves little.
    // Each round begins without a file, as only then are there migrations to compete for.
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        removeLiveDatabase();
        // Both children wait on the pipe and start together when it is closed.
        std::array<int, 2> gate{};
        ASSERT_EQ(pipe(gate.data()), 0);
        std::array<pid_t, 2> children{};
        for (pid_t &child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            // The child first closes its own copy of the writing end. The read() below returns
            // only when no process holds that end any more, so a copy kept here would make the
            // child wait for itself.
            if (child == 0) {
                ::close(gate[1]);
                char byte = 0;
                (void)::read(gate[0], &byte, 1);
                try {
                    ScopedDependencies dependencies(Dependencies::live());
                    bootstrapDatabase(*dependencies);
                    dependencies->defaultDatabase.reset();
                } catch (const std::exception &error) {
                    std::fprintf(stderr, "child failed: %s\n", error.what());
                    // _exit() ends the child here, without the exit handlers it inherited. If it
                    // left the block instead, it would go on with the loop as a second test run
                    // and fork children of its own.
                    _exit(1);
                }
                _exit(0);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit status, so WIFEXITED has to be checked first.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        SQLite::Database db(liveDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        EXPECT_THAT(
            DatabaseMigrator::appliedIdentifiers(db),
            ElementsAre(u"Create 'favoriteFolders' table"_s, u"Create 'quickActions' table"_s));
    }
    // The next test expects the live file to be absent, so the last round's is removed too.
    removeLiveDatabase();
}

TEST(DatabaseBootstrap, PreviewAndTestContextsUseAFreshTemporaryFile)
{
    for (const Dependencies &context : {Dependencies::preview(), Dependencies::test()}) {
        ScopedDependencies dependencies(context);
        bootstrapDatabase(*dependencies);
        const QFileInfo file(dependencies->defaultDatabase->path());
        // absolutePath() is the folder without the file name, so the file has to lie directly in
        // the temporary folder.
        EXPECT_EQ(file.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(readSchema(*dependencies->defaultDatabase).migrations.size(), 2);
    }
    EXPECT_FALSE(QFileInfo::exists(liveDatabasePath())) << "the user's file is never touched";
}

// Prepares in a child process (the preparation runs once per process) and ends it with status 1
// and the failure on the standard error output, or with status 0 when it succeeded.
[[noreturn]] void prepareAndReport()
{
    const std::optional<QString> failure = prepareBifold();
    if (failure)
        std::fprintf(stderr, "%s\n", failure->toUtf8().constData());
    // std::_Exit() runs no destructors or exit handlers and need not flush streams, so the message
    // is written out first.
    std::fflush(stderr);
    std::_Exit(failure ? 1 : 0);
}

TEST(DatabaseBootstrapDeathTest, PrepareGivesTheErrorWhenTheBootstrapFails)
{
    // In this style the child is a new start of the test program that runs this test again from
    // the top, so the table below is set up there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    {
        SQLite::Database db(liveDatabasePath().toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE favoriteFolders (path TEXT)");
    }
    ScopedDependencies dependencies(Dependencies::live());
    EXPECT_EXIT(prepareAndReport(), testing::ExitedWithCode(1), "favoriteFolders");
}

// The text as a POSIX extended regular expression that matches only itself.
std::string literalPattern(const QString &text)
{
    std::string pattern;
    for (const char c : text.toStdString()) {
        // Example: /tmp/a.b becomes /tmp/a\.b, since a bare dot would match any character. The
        // bytes of a multi-byte UTF-8 character are above 0x7F and pass unchanged.
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

TEST(DatabaseBootstrapDeathTest, AFileThatIsNotADatabaseEndsTheStartWithItsPathAndStaysAsItWas)
{
    // A forked child without a new start keeps this process's data folder, so the file it
    // fails on is the one examined afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    removeLiveDatabase();
    QByteArray noise(8192, Qt::Uninitialized);
    // The bytes follow from the index, so they are the same in each run and can be compared
    // afterwards. The first is 13, which already rules out an SQLite header.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    {
        QFile file(liveDatabasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noise);
    }
    ScopedDependencies dependencies(Dependencies::live());
    // Anchored at both ends, so the error output has to be this one line and nothing else.
    EXPECT_EXIT(prepareAndReport(), testing::ExitedWithCode(1),
                "^the database " + literalPattern(liveDatabasePath()) +
                    " could not be opened: file is not a database\n$");
    QFile file(liveDatabasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both byte arrays.
    EXPECT_TRUE(file.readAll() == noise);
    EXPECT_FALSE(QFileInfo::exists(liveDatabasePath() + u"-wal"_s));
    EXPECT_FALSE(QFileInfo::exists(liveDatabasePath() + u"-shm"_s));
    removeLiveDatabase();
}

} // namespace
} // namespace Bifold
