/*
 * Copies paths to the system clipboard and reads back the formats it then offers. A path in valid
 * UTF-8 goes as text alone, and one with other bytes also as a URI list.
 */
#include "Bifold/Views/Window/PathClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(CopyPath, ReplacesTheClipboardWithThePlainPath)
{
    // The clipboard takes ownership of this object. It offers an image as well as text, so a
    // format left behind would show up in the list below.
    auto *earlier = new QMimeData;
    earlier->setData(QStringLiteral("image/png"), "png");
    earlier->setText(QStringLiteral("earlier"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    copyPathToClipboard(FileURL::fromPath(QStringLiteral("/tmp/a b/c%20d")));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("/tmp/a b/c%20d"));
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
}

TEST(CopyPath, APathThatIsNotUtf8AlsoGoesAsAUriListWithItsExactBytes)
{
    copyPathToClipboard(FileURL::fromEncodedPath("/tmp/a b/x\xff\xfe.txt"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Text can't hold the bytes FF and FE, so each becomes a replacement character; the URI keeps
    // them as %FF and %FE, and reading it back gives the same path.
    EXPECT_EQ(data->text(), QStringLiteral("/tmp/a b/x\uFFFD\uFFFD.txt"));
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              QByteArray("file:///tmp/a%20b/x%FF%FE.txt\r\n"));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(FileURL::fromQUrl(data->urls().front()).encodedPath(),
              QByteArray("/tmp/a b/x\xff\xfe.txt"));
}

} // namespace
} // namespace Bifold
