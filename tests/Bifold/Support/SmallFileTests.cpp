#include "Bifold/Support/SmallFile.h"

#include "TestSupport/TestTree.h"

#include <gtest/gtest.h>

namespace Bifold {
namespace {

TEST(SmallFile, ReadsToTheEndOrTheLimit)
{
    Testing::TestTree tree;
    // Longer than one read, so that the limit falls in a later read.
    QByteArray contents;
    for (int i = 0; i < 5000; ++i)
        contents += QByteArray::number(i) + '\n';
    tree.write("data", contents);
    const QByteArray path = tree.path("data");

    EXPECT_EQ(readSmallFile(path.constData()), contents);
    EXPECT_EQ(readSmallFile(path.constData(), 20000), contents.left(20000));
    EXPECT_EQ(readSmallFile(path.constData(), contents.size() + 1), contents);
    EXPECT_EQ(readSmallFile(tree.path("missing").constData()), std::nullopt);
    EXPECT_EQ(readSmallFile(tree.root().constData()), std::nullopt);
    // Files under /proc report a size of zero and still have contents.
    const std::optional<QByteArray> mounts = readSmallFile("/proc/self/mountinfo");
    ASSERT_TRUE(mounts.has_value());
    EXPECT_FALSE(mounts->isEmpty());
}

} // namespace
} // namespace Bifold
