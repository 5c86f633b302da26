/*
 * Exercises the settings file from decoding to the last write. A store answers values() from
 * memory as soon as a choice is made, while the file follows later and a choice made during a
 * write is held back. The tests that check written contents therefore first wait for
 * writeFinished, flush, let the application quit or destroy the store.
 */
#include "Settings/SettingsStore.h"

#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace Bifold {
namespace {

QString settingsPath(const Testing::TestTree &tree)
{
    return QFile::decodeName(tree.path("config/bifold/settings.json"));
}

// Two calls in a row, with no event loop running between them, are how the tests get a choice that
// is held back.
void choose(SettingsStore &store, AppIconChoice choice)
{
    store.update([choice](SettingsValues &values) { values.appIcon = choice; });
}

// Waits for writes to end until the file holds contents.
bool waitForContents(SettingsStore &store, const QByteArray &contents)
{
    QSignalSpy finished(&store, &SettingsStore::writeFinished);
    // At most five writes are awaited, for up to 5 seconds each, and a wait that times out gives
    // false. The contents are compared before each wait, so a file that already matches costs no
    // wait. The fifth write ends after the last comparison in the loop, which is why the file is
    // read once more below.
    for (int writes = 0; writes < 5; ++writes) {
        if (Testing::readFile(QFile::encodeName(store.path())) == contents)
            return true;
        if (!finished.wait(5000))
            return false;
    }
    return Testing::readFile(QFile::encodeName(store.path())) == contents;
}

TEST(SettingsValues, EncodesCompactly)
{
    EXPECT_EQ(SettingsValues{AppIconChoice::quillmark}.encode(), R"({"appIcon":"quillmark"})");
    EXPECT_EQ(SettingsValues{}.encode(), R"({"appIcon":"standard"})");
    EXPECT_EQ(appIconChoice(u"quillmark"), AppIconChoice::quillmark);
    EXPECT_EQ(appIconChoice(u"Quillmark"), std::nullopt);
}

TEST(SettingsStore, ReadsTheFileOnce)
{
    struct Case
    {
        const char *name;
        QByteArray contents;
        AppIconChoice expected;
        // False when the store must report a decoding error. That is separate from falling back:
        // unknown text gives standard too, but without an error.
        bool decodes;
    };
    // An unknown name, null, a missing member and an empty file fall back to standard quietly; a
    // wrong type, a top-level array, broken JSON and an oversized file do so with an error. The
    // last case is valid JSON naming quillmark, but its padding alone is 65,536 bytes, so the text
    // around it takes it over the limit and the choice is not used.
    const QList<Case> cases = {
        {"alternative raw value", R"({"appIcon":"quillmark"})", AppIconChoice::quillmark, true},
        {"standard", R"({"appIcon":"standard"})", AppIconChoice::standard, true},
        {"other case", R"({"appIcon":"Quillmark"})", AppIconChoice::standard, true},
        {"unknown text", R"({"appIcon":"x"})", AppIconChoice::standard, true},
        {"null", R"({"appIcon":null})", AppIconChoice::standard, true},
        {"no member", R"({})", AppIconChoice::standard, true},
        {"extra member", R"({"theme":"dark","appIcon":"quillmark"})", AppIconChoice::quillmark,
         true},
        {"empty file", "", AppIconChoice::standard, true},
        {"number", R"({"appIcon":5})", AppIconChoice::standard, false},
        {"top-level array", R"(["quillmark"])", AppIconChoice::standard, false},
        {"not JSON", "x", AppIconChoice::standard, false},
        {"over 64 KiB",
         R"({"appIcon":"quillmark","pad":")" + QByteArray(qsizetype{64} * 1024, 'a') + "\"}",
         AppIconChoice::standard, false},
    };
    for (const Case &c : cases) {
        const Testing::TestTree tree;
        tree.write("config/bifold/settings.json", c.contents);
        const SettingsStore store(settingsPath(tree));
        EXPECT_EQ(store.values().appIcon, c.expected) << c.name;
        EXPECT_EQ(store.decodingError().has_value(), !c.decodes) << c.name;
        // Reading writes nothing back.
        EXPECT_EQ(tree.read("config/bifold/settings.json"), c.contents) << c.name;
    }
}

TEST(SettingsStore, MakesTheFolderAndAnEmptyFileWhenThereIsNone)
{
    const Testing::TestTree tree;
    const SettingsStore store(settingsPath(tree));
    EXPECT_EQ(store.values(), SettingsValues{});
    EXPECT_FALSE(store.decodingError().has_value());
    struct stat status = {};
    ASSERT_EQ(::stat(tree.path("config/bifold/settings.json").constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The new file holds no default record. It stays at 0 bytes, which the empty file case above
    // reads without an error.
    EXPECT_EQ(status.st_size, 0);
}

TEST(SettingsStore, WritesOnlyTheRecordAndEndsWithTheLatestChoice)
{
    const Testing::TestTree tree;
    // The file starts with the final choice plus an extra member, so it can't match the expected
    // text until a write has dropped "theme".
    tree.write("config/bifold/settings.json", R"({"appIcon":"standard","theme":"dark"})");
    SettingsStore store(settingsPath(tree));
    choose(store, AppIconChoice::quillmark);
    // The second choice comes while the first is being written, and is held back.
    choose(store, AppIconChoice::standard);
    EXPECT_EQ(store.values().appIcon, AppIconChoice::standard);
    EXPECT_TRUE(waitForContents(store, R"({"appIcon":"standard"})"));
}

TEST(SettingsStore, WritesAHeldBackChoiceWhenTheApplicationQuits)
{
    const Testing::TestTree tree;
    SettingsStore store(settingsPath(tree));
    choose(store, AppIconChoice::standard);
    choose(store, AppIconChoice::quillmark);
    // The timer fires once exec() is running, so the loop quits almost at once. The store is still
    // alive when the file is read and nobody flushes it, so the held-back choice has to be written
    // as part of quitting.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(tree.read("config/bifold/settings.json"), R"({"appIcon":"quillmark"})");
}

TEST(SettingsStore, WritesAHeldBackChoiceWhenDestroyed)
{
    const Testing::TestTree tree;
    {
        // The inner scope destroys the store before the file is read. With no event loop running,
        // the destructor itself has to see both writes through.
        SettingsStore store(settingsPath(tree));
        choose(store, AppIconChoice::standard);
        choose(store, AppIconChoice::quillmark);
    }
    EXPECT_EQ(tree.read("config/bifold/settings.json"), R"({"appIcon":"quillmark"})");
}

TEST(SettingsStore, IsSharedPerFileSoAnotherUserSeesAChoiceAtOnce)
{
    const Testing::TestTree tree;
    const QString path = settingsPath(tree);
    const std::shared_ptr<SettingsStore> first = SettingsStore::shared(path);
    choose(*first, AppIconChoice::standard);
    choose(*first, AppIconChoice::quillmark);
    const std::shared_ptr<SettingsStore> second = SettingsStore::shared(path);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->values().appIcon, AppIconChoice::quillmark);
    EXPECT_NE(SettingsStore::shared(path + u".other"_qs), first);
    // Finishes the writes while the tree is still alive.
    first->flush();
}

TEST(SettingsStore, AFailedWriteKeepsTheOldFileAndReportsOnce)
{
    const Testing::TestTree tree;
    const QByteArray old = R"({"appIcon":"standard"})";
    tree.write("config/bifold/settings.json", old);
    const QString path = settingsPath(tree);
    // Mode 0555 stops files from being created or replaced in the folder, though the old file
    // itself stays writable. The last line restores 0755, because entries can't be removed from a
    // folder without write permission.
    ASSERT_EQ(::chmod(tree.path("config/bifold").constData(), 0555), 0);
    const auto chooseInReadOnlyFolder = [&] {
        const Testing::IssueCapture issues;
        bool kept = false;
        {
            // The store is gone before the messages are counted, so a second report from its
            // destructor would make the count 2 and fail the test.
            SettingsStore store(path);
            choose(store, AppIconChoice::quillmark);
            store.flush();
            kept = store.values().appIcon == AppIconChoice::quillmark;
        }
        return kept && issues.messages().size() == 1 &&
               Testing::readFile(QFile::encodeName(path)) == old;
    };
    // Root is not held back by the folder's mode, so the write would succeed; the check then runs
    // without privileges. It returns one bool for all its conditions so that both routes give the
    // same kind of result.
    EXPECT_TRUE(Testing::isRoot() ? Testing::runUnprivileged(chooseInReadOnlyFolder)
                                  : chooseInReadOnlyFolder());
    ::chmod(tree.path("config/bifold").constData(), 0755);
}

} // namespace
} // namespace Bifold
