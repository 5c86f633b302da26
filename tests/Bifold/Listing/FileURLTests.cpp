/*
 * Checks how paths turn into FileURL values and come back out, using small tables of inputs and
 * expected text. The first tests cover the path itself: its tidied form, equality, and stepping
 * between a folder and its children. The last two cover the crossing to and from QUrl, where the
 * bytes of a name must survive percent-encoding and a URL that names another host must come back
 * empty.
 */
#include "Bifold/Listing/FileURL.h"

#include "Bifold/Listing/PanelLocation.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

using namespace Qt::StringLiterals;

TEST(FileURL, CanonicalPath)
{
    struct Case
    {
        const char *path;
        const char *canonical;
    };
    const Case cases[] = {
        {"/", "/"},   {"/a/b/", "/a/b"},  {"/a/./b", "/a/b"}, {"/a/b/../c", "/a/c"},
        {"/..", "/"}, {"/a/b/.", "/a/b"}, {"/a//b", "/a/b"},  {"/a b/é", "/a b/é"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileURL::fromPath(QString::fromUtf8(c.path)).canonicalPath(),
                  QString::fromUtf8(c.canonical))
            << c.path;
}

TEST(FileURL, KeepsThePathAsGiven)
{
    const FileURL plain = FileURL::fromPath(QStringLiteral("/a/b"));
    const FileURL slashed = FileURL::fromPath(QStringLiteral("/a/b/"));
    // Equality goes by the path as written, so a trailing slash makes two different values and two
    // different panel locations. Code that wants to treat them as one folder has to compare
    // canonicalPath().
    EXPECT_NE(plain, slashed);
    EXPECT_NE(PanelLocation::directory(plain), PanelLocation::directory(slashed));
    EXPECT_EQ(plain.canonicalPath(), slashed.canonicalPath());
    EXPECT_EQ(slashed.standardized().path(), QStringLiteral("/a/b/"));
}

TEST(FileURL, ComponentOperations)
{
    const FileURL url = FileURL::fromPath(QStringLiteral("/a/b"));
    EXPECT_EQ(url.lastPathComponent(), QStringLiteral("b"));
    EXPECT_EQ(FileURL::fromPath(QStringLiteral("/a/b/")).lastPathComponent(), QStringLiteral("b"));
    EXPECT_EQ(FileURL::fromPath(QStringLiteral("/")).lastPathComponent(), QStringLiteral("/"));
    EXPECT_EQ(url.appending(QStringLiteral("c")).path(), QStringLiteral("/a/b/c"));
    EXPECT_EQ(FileURL::fromPath(QStringLiteral("/a/")).appending(QStringLiteral("c")).path(),
              QStringLiteral("/a/c"));
    // The parent keeps its trailing slash, "/a/b" giving "/a/", and the root is its own parent.
    EXPECT_EQ(url.deletingLastPathComponent().path(), QStringLiteral("/a/"));
    EXPECT_EQ(FileURL::fromPath(QStringLiteral("/a")).deletingLastPathComponent().path(),
              QStringLiteral("/"));
    EXPECT_EQ(FileURL::fromPath(QStringLiteral("/")).deletingLastPathComponent().path(),
              QStringLiteral("/"));
}

TEST(FileURL, QUrlEdgeKeepsTheExactBytes)
{
    // The byte E9 followed by "o" is not valid UTF-8, so a detour through decoded text could lose
    // it. It has to travel as %E9 and return as the same single byte.
    const QByteArray bytes("/tmp/a b/\x66\xE9\x6F", 12);
    const FileURL url = FileURL::fromEncodedPath(std::string_view(bytes.constData(), 12));
    const QUrl qurl = url.toQUrl();
    EXPECT_TRUE(qurl.isLocalFile());
    EXPECT_EQ(qurl.toEncoded(), QByteArray("file:///tmp/a%20b/f%E9o"));
    EXPECT_EQ(FileURL::fromQUrl(qurl), url);
    EXPECT_EQ(FileURL::fromQUrl(qurl).encodedPath(), bytes);
    EXPECT_TRUE(FileURL::fromQUrl(QUrl(QStringLiteral("https://example.org/x"))).isEmpty());
}

TEST(FileURL, QUrlEdgeTakesOnlyFilesOfThisMachine)
{
    struct Case
    {
        QString url;
        QString path; // empty: refused
    };
    const QString here = QSysInfo::machineHostName();
    // The host may be absent, localhost in either letter case, or this machine's own name.
    const Case cases[] = {
        {u"file:///etc/passwd"_s, u"/etc/passwd"_s},
        {u"file://localhost/etc/passwd"_s, u"/etc/passwd"_s},
        {u"file://LOCALHOST/etc/passwd"_s, u"/etc/passwd"_s},
        {u"file://"_s + here + u"/etc/passwd"_s, u"/etc/passwd"_s},
        {u"file://otherhost.example/etc/passwd"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(FileURL::fromQUrl(QUrl(c.url)).path(), c.path);
    }
}

} // namespace
} // namespace Bifold
