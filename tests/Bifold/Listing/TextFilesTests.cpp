/*
 * Runs readText and writeText on real files and checks both the resulting bytes and the error
 * shown to the user. Each test builds its own TestTree, and failures are mostly compared as text:
 * diskActionMessage runs an action and returns its message, which is matched with one of the
 * constants below or with systemErrorDescription of the expected errno. Reading is tried in edit
 * mode, which refuses a file over the limit, and in view mode, which cuts it. Write tests also
 * list the folder afterwards, so a leftover helper file counts as a failure. Permission cases need
 * root, because only root can switch to a user who is refused.
 */
#include "Bifold/Listing/TextFiles.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"
#include "DiskActionMessage.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace Bifold {
namespace {

using PanelListing::readText;
using PanelListing::writeText;
using Testing::diskActionMessage;
using Testing::namesIn;
using Testing::TestTree;

// A default-constructed token has no stop state, so a call given this one is never cancelled.
const std::stop_token noStop;
// The limit counts bytes in the file, not characters. The type matches what size() returns in Qt,
// so comparisons stay signed on both sides.
constexpr qsizetype mebibyte = 1'048'576;

// Messages are compared word for word, so a change to the wording shown to the user has to be made
// here too.
const QString notText = QStringLiteral("This file is not text.");
const QString tooLarge = QStringLiteral("This file is too large to edit.");
// This is what diskActionMessage returns when the action throws nothing, so a table row can expect
// success and failure in the same column.
const QString noError = QStringLiteral("(no error)");

// Labels the mode in failure output, where the same check runs once per mode.
const char *modeName(FileTextMode mode)
{
    return mode == FileTextMode::edit ? "edit" : "view";
}

// At exactly 1,048,576 bytes both modes return everything. One byte more makes edit fail with
// tooLarge, while view succeeds with the first 1,048,576 bytes and isTruncated set.
TEST(TextFiles, ReadLimitsAndTextRules)
{
    // The 1,048,576th byte starts a two-byte character, so the kept prefix ends before it.
    const QByteArray splitCharacter = QByteArray(mebibyte - 1, 'a') + QByteArray("\xC3\xA9") +
                                      QByteArray(3'000'000 - mebibyte - 1, 'b');
    struct Case
    {
        const char *name;
        // Rows with a zero byte pass the length 11 explicitly (5 + 1 + 5), since a QByteArray made
        // from a plain literal would end at the zero.
        QByteArray contents;
        FileTextMode mode;
        QString message;      // noError when the read succeeds
        // For the split character this is 1,048,575: the lead byte at the limit is dropped rather
        // than turned into a replacement character.
        qsizetype textLength; // in UTF-16 units
        bool isTruncated;
    };
    const Case cases[] = {
        {"empty for editing", {}, FileTextMode::edit, noError, 0, false},
        {"empty for viewing", {}, FileTextMode::view, noError, 0, false},
        {"one MiB for editing", QByteArray(mebibyte, 'a'), FileTextMode::edit, noError, mebibyte,
         false},
        {"one byte more for editing", QByteArray(mebibyte + 1, 'a'), FileTextMode::edit, tooLarge,
         0, false},
        {"one MiB for viewing", QByteArray(mebibyte, 'a'), FileTextMode::view, noError, mebibyte,
         false},
        {"one byte more for viewing", QByteArray(mebibyte + 1, 'a'), FileTextMode::view, noError,
         mebibyte, true},
        {"character split at the limit", splitCharacter, FileTextMode::view, noError, mebibyte - 1,
         true},
        {"zero byte for editing", QByteArray("plain\0ascii", 11), FileTextMode::edit, notText, 0,
         false},
        {"zero byte for viewing", QByteArray("plain\0ascii", 11), FileTextMode::view, notText, 0,
         false},
        {"zero byte as the last byte kept",
         QByteArray(mebibyte - 1, 'a') + QByteArray(1, '\0') + QByteArray(10, 'a'),
         FileTextMode::view, notText, 0, false},
        {"Latin-1 for editing", "caf\xE9", FileTextMode::edit, notText, 0, false},
        {"Latin-1 for viewing", "caf\xE9", FileTextMode::view, notText, 0, false},
    };
    const TestTree tree({});
    for (const Case &c : cases) {
        tree.write("file.txt", c.contents);
        // Declared inside the loop so that text from an earlier row cannot make a later one pass.
        FileTextContents contents;
        const QString message =
            diskActionMessage([&] { contents = readText(tree.url("file.txt"), c.mode, noStop); });
        EXPECT_EQ(message, c.message) << c.name;
        // After an error there is no text to compare; contents still holds its defaults.
        if (message != noError)
            continue;
        EXPECT_EQ(contents.text.size(), c.textLength) << c.name;
        EXPECT_EQ(contents.isTruncated, c.isTruncated) << c.name;
        // Using a UTF-16 length to cut bytes works only because the text kept in every successful
        // row is ASCII, one unit per byte. A row with other characters would need a separate byte
        // count.
        EXPECT_EQ(contents.text.toUtf8(), c.contents.left(contents.text.size())) << c.name;
    }
}

TEST(TextFiles, ReadsTheExactText)
{
    const TestTree tree({});
    // The literal is split after the byte-order mark because c, a and f are hex digits: joined up,
    // they would be taken as part of the \xBF escape.
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\r\nend";
    tree.write("file.txt", bytes);
    for (const FileTextMode mode : {FileTextMode::edit, FileTextMode::view}) {
        const FileTextContents contents = readText(tree.url("file.txt"), mode, noStop);
        // A byte-order mark stays part of the text, so that saving changes nothing unasked.
        EXPECT_EQ(contents.text, QChar(0xFEFF) + QString::fromUtf8("café ✓ 😀\r\nend"))
            << modeName(mode);
        EXPECT_FALSE(contents.isTruncated);
    }
}

TEST(TextFiles, ReadsThroughLinksWithinTheLimits)
{
    const TestTree tree({});
    // 2,000,000 bytes is over the limit, while the link's own size is just the 9 bytes of
    // "large.txt". A size taken from the link would let edit mode through.
    tree.write("large.txt", QByteArray(2'000'000, 'x'));
    tree.write("small.txt", "small");
    tree.makeSymlink("large-link", "large.txt");
    tree.makeSymlink("small-link", "small.txt");

    // The link itself is small; the file behind it is not.
    EXPECT_EQ(diskActionMessage(
                  [&] { (void)readText(tree.url("large-link"), FileTextMode::edit, noStop); }),
              tooLarge);
    const FileTextContents viewed = readText(tree.url("large-link"), FileTextMode::view, noStop);
    EXPECT_EQ(viewed.text.size(), mebibyte);
    EXPECT_TRUE(viewed.isTruncated);
    EXPECT_EQ(readText(tree.url("small-link"), FileTextMode::edit, noStop).text,
              QStringLiteral("small"));
}

// Only a regular file is read. Anything else would block (a FIFO without a writer), never end
// (a device) or cannot be read at all.
TEST(TextFiles, RefusesWhatIsNotARegularFile)
{
    const TestTree tree({"folder/"});
    // The FIFO has a text file's name, so only its type can get it refused.
    ASSERT_EQ(::mkfifo(tree.path("notes.txt").constData(), 0644), 0);
    tree.makeSymlink("fifo-link", tree.path("notes.txt").constData());
    tree.makeSymlink("device", "/dev/zero");
    // missing.txt is never created, so the link and the plain name must both report ENOENT.
    tree.makeSymlink("dangling", "missing.txt");

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = tree.path("socket");
    // Strictly less, so that one zero byte remains after the copied path; the zeroed address
    // supplies it.
    ASSERT_LT(static_cast<size_t>(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    // Binding is what creates the socket's entry in the folder. Opening such an entry fails with a
    // system error, yet notText is expected, so the type has to decide the message.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    struct Case
    {
        const char *name;
        QString message;
    };
    // Only a folder and a missing target keep the system's own error; the other kinds share the
    // message for non-text files.
    const Case cases[] = {
        {"notes.txt", notText},
        {"fifo-link", notText},
        {"device", notText},
        {"socket", notText},
        {"folder", systemErrorDescription(EISDIR)},
        {"missing.txt", systemErrorDescription(ENOENT)},
        {"dangling", systemErrorDescription(ENOENT)},
    };
    for (const FileTextMode mode : {FileTextMode::edit, FileTextMode::view}) {
        for (const Case &c : cases)
            EXPECT_EQ(diskActionMessage([&] { (void)readText(tree.url(c.name), mode, noStop); }),
                      c.message)
                << c.name << " " << modeName(mode);
    }
    ::close(listener);
}

TEST(TextFiles, ReadingAnUnreadableFileCarriesTheSystemsError)
{
    // Root reads files whatever their mode bits say, so the refusal has to be provoked as another
    // user.
    if (!Testing::isRoot())
        GTEST_SKIP() << "permission cases need root to drop privileges";
    const TestTree tree({});
    tree.write("secret.txt", "secret");
    ASSERT_EQ(::chmod(tree.path("secret.txt").constData(), 0600), 0);
    const FileURL file = tree.url("secret.txt");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        for (const FileTextMode mode : {FileTextMode::edit, FileTextMode::view}) {
            if (diskActionMessage([&] { (void)readText(file, mode, noStop); }) !=
                systemErrorDescription(EACCES))
                return false;
        }
        return true;
    }));
}

TEST(TextFiles, CancelledBeforeStartingNothingIsReadOrWritten)
{
    const TestTree tree({});
    tree.write("file.txt", "old");
    std::stop_source source;
    // The stop is requested before either call starts, so both must check the token before
    // touching the file.
    source.request_stop();
    EXPECT_THROW((void)readText(tree.url("file.txt"), FileTextMode::view, source.get_token()),
                 OperationCancelled);
    EXPECT_THROW(writeText(QStringLiteral("new"), tree.url("file.txt"), source.get_token()),
                 OperationCancelled);
    EXPECT_EQ(tree.read("file.txt"), QByteArray("old"));
}

TEST(TextFiles, WriteReplacesTheContentsAsUtf8WithoutAByteOrderMark)
{
    const TestTree tree({});
    // These 28 bytes are longer than the 15 bytes written first, so a write that failed to shorten
    // the file would leave a visible tail.
    tree.write("file.txt", "old contents that are longer");
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    // The empty text comes second, so it has to empty a file that already has contents.
    const Case cases[] = {
        {QString::fromUtf8("café ✓ 😀\n"), "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\n"},
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        writeText(c.text, tree.url("file.txt"), noStop);
        EXPECT_EQ(tree.read("file.txt"), c.bytes);
        EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"file.txt"}));
    }

    writeText(QStringLiteral("new file"), tree.url("new.txt"), noStop);
    EXPECT_EQ(tree.read("new.txt"), QByteArray("new file"));
    struct stat status{};
    ASSERT_EQ(::stat(tree.path("new.txt").constData(), &status), 0);
    // The umask can be read only by setting it, so it is changed and put straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With a umask of 022, for example, a new file gets 0644.
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
}

TEST(TextFiles, WriteThroughALinkRewritesItsTarget)
{
    const TestTree tree({"notes/"});
    tree.write("notes/real.txt", "old");
    // The target is relative to notes/, where this link lives. Resolving it against the tree's
    // root would miss real.txt.
    tree.makeSymlink("notes/relative", "real.txt");
    tree.makeSymlink("link", "notes/relative");

    writeText(QStringLiteral("new"), tree.url("link"), noStop);
    EXPECT_EQ(tree.read("notes/real.txt"), QByteArray("new"));
    struct stat status{};
    // lstat looks at the link itself; stat would follow it and hide that a regular file had
    // replaced it.
    ASSERT_EQ(::lstat(tree.path("link").constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::lstat(tree.path("notes/relative").constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(namesIn(tree.path("notes")), std::set<std::string>({"real.txt", "relative"}));
}

TEST(TextFiles, WriteKeepsModeOwnerAndExtendedAttributes)
{
    const TestTree tree({});
    tree.write("script.sh", "#!/bin/sh\necho old\n");
    const QByteArray path = tree.path("script.sh");
    // 0750 differs from what a newly created file would get, so a replacement that forgot to copy
    // the mode is noticed.
    ASSERT_EQ(::chmod(path.constData(), 0750), 0);
    // Some file systems have no user attributes. The result is remembered, so the check below runs
    // only where the attribute was really set.
    const bool hasAttributes = ::setxattr(path.constData(), "user.origin", "kept", 4, 0) == 0;
    if (Testing::isRoot())
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);

    writeText(QStringLiteral("#!/bin/sh\necho new\n"), tree.url("script.sh"), noStop);
    EXPECT_EQ(tree.read("script.sh"), QByteArray("#!/bin/sh\necho new\n"));
    struct stat status{};
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750U);
    if (Testing::isRoot()) {
        EXPECT_EQ(status.st_uid, 65534U);
        EXPECT_EQ(status.st_gid, 65534U);
    }
    if (hasAttributes) {
        // The stored value is 4 bytes without a terminator; the zeroed buffer makes it a valid
        // string for the comparison.
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.constData(), "user.origin", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
}

TEST(TextFiles, AFailedWriteLeavesTheOldContents)
{
    const TestTree tree({"folder/"});
    tree.write("file.txt", "old");
    EXPECT_EQ(
        diskActionMessage([&] { writeText(QStringLiteral("new"), tree.url("folder"), noStop); }),
        systemErrorDescription(EISDIR));
    // The refused write must not have left a helper file inside the folder it was aimed at.
    EXPECT_TRUE(namesIn(tree.path("folder")).empty());
    EXPECT_EQ(diskActionMessage(
                  [&] { writeText(QStringLiteral("new"), tree.url("gone/file.txt"), noStop); }),
              systemErrorDescription(ENOENT));
    // The missing folder "gone" must not be created along the way.
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"file.txt", "folder"}));

    if (!Testing::isRoot())
        GTEST_SKIP() << "permission cases need root to drop privileges";
    // The file is writable, its folder is not: the new contents cannot be put in place.
    ASSERT_EQ(::chown(tree.path("file.txt").constData(), 65534, 65534), 0);
    // Others may enter the root folder and look up names, but not create or rename entries there.
    ASSERT_EQ(::chmod(tree.root().constData(), 0755), 0);
    const FileURL file = tree.url("file.txt");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        return diskActionMessage([&] { writeText(QStringLiteral("new"), file, noStop); }) ==
               systemErrorDescription(EACCES);
    }));
    EXPECT_EQ(tree.read("file.txt"), QByteArray("old"));
    EXPECT_EQ(namesIn(tree.root()), std::set<std::string>({"file.txt", "folder"}));
}

TEST(TextFiles, AWriteIntoAFolderThatCannotBeLookedIntoFailsAtOnce)
{
    // A failure here used to retry a new hidden name for ever.
    const Testing::HangGuard guard(20);
    const TestTree tree({});
    // A regular file stands in the folder's place, so looking up anything below it gives ENOTDIR,
    // not the ENOENT that would mean a free name.
    tree.write("plain", "a file where the folder was");
    EXPECT_EQ(diskActionMessage(
                  [&] { writeText(QStringLiteral("new"), tree.url("plain/file.txt"), noStop); }),
              systemErrorDescription(ENOTDIR));
    EXPECT_EQ(tree.read("plain"), QByteArray("a file where the folder was"));

    if (!Testing::isRoot())
        GTEST_SKIP() << "permission cases need root to drop privileges";
    tree.write("locked/file.txt", "old");
    ASSERT_EQ(::chmod(tree.root().constData(), 0755), 0);
    // 0666 on a folder lacks the search bit: an unprivileged user can list names but gets EACCES
    // on looking one up, so whether a name is free cannot be learned.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0666), 0);
    const FileURL file = tree.url("locked/file.txt");
    EXPECT_TRUE(Testing::runUnprivileged([&] {
        // A guard of its own covers the write made inside this call.
        const Testing::HangGuard childGuard(20);
        return diskActionMessage([&] { writeText(QStringLiteral("new"), file, noStop); }) ==
               systemErrorDescription(EACCES);
    }));
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0755), 0);
    EXPECT_EQ(tree.read("locked/file.txt"), QByteArray("old"));
    EXPECT_EQ(namesIn(tree.path("locked")), std::set<std::string>({"file.txt"}));
}

} // namespace
} // namespace Bifold
