/*
 * Exercises the model that loads a Markdown file through a coroutine and publishes blocks, a
 * truncation flag and an error message. The first test sends real files through the model's
 * default reader and counts the change signals over four loads in a row. The cancellation and
 * destruction tests pass in their own read function, to decide how and when a read ends. The last
 * test calls the reader directly, without a model.
 */
#include "QuickViewer/MarkdownQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/Worker.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <variant>

namespace Bifold {
namespace {

using Testing::await;
using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

TEST(MarkdownQuickViewerModel, EachLoadStartsFromNothingAndPublishesTheBlocksBeforeTheirFlag)
{
    const TestTree tree({"docs/"});
    tree.write("img/a.png", pngBytes());
    tree.write("docs/readme.md", "# Title\n\n![picture](../img/a.png)\n");
    QByteArray large;
    while (large.size() < 2 * mebibyte)
        large.append("A paragraph of words.\n\n");
    tree.write("docs/large.md", large);
    // The length is given because the text contains a NUL, where a plain C string would end: '#',
    // space, 'a', NUL and 'b' make 5 bytes.
    tree.write("docs/binary.md", QByteArray("# a\0b", 5));
    tree.write("docs/empty.md", {});

    MarkdownQuickViewerModel model;
    qsizetype blocksWhenFlagged = 0;
    // Records the block count at the moment the flag turns true. If the flag were published before
    // the blocks, the count would be taken from the emptied list.
    QObject::connect(&model, &MarkdownQuickViewerModel::isTruncatedChanged, &model, [&] {
        if (model.isTruncated())
            blocksWhenFlagged = model.blocks().size();
    });
    const QSignalSpy blockChanges(&model, &MarkdownQuickViewerModel::blocksChanged);

    await(model.task(tree.url("docs/readme.md")));
    ASSERT_EQ(model.blocks().size(), 2);
    EXPECT_EQ(std::get<MarkdownBlock::Heading>(model.blocks()[0].content).text.text(),
              QStringLiteral("Title"));
    // The picture's address is relative to the document's own folder.
    const auto &image = std::get<MarkdownBlock::Image>(model.blocks()[1].content);
    EXPECT_EQ(image.data, pngBytes());
    EXPECT_EQ(image.size, QSize(8, 4));
    EXPECT_FALSE(model.isTruncated());
    // One change for emptying the list and one for filling it, although the list was already empty
    // before this first load.
    EXPECT_EQ(blockChanges.count(), 2);

    await(model.task(tree.url("docs/large.md")));
    EXPECT_TRUE(model.isTruncated());
    // A paragraph takes 23 bytes, so 40,000 of them stand for about 920,000 bytes of the 2 MiB
    // file.
    EXPECT_GT(blocksWhenFlagged, 40'000);
    EXPECT_EQ(blocksWhenFlagged, model.blocks().size());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    await(model.task(tree.url("docs/binary.md")));
    EXPECT_TRUE(model.blocks().isEmpty());
    EXPECT_FALSE(model.isTruncated());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("This file is not text."));

    await(model.task(tree.url("docs/empty.md")));
    EXPECT_TRUE(model.blocks().isEmpty());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // Every load empties the list and every success fills it, even with the same blocks.
    EXPECT_EQ(blockChanges.count(), 2 + 2 + 1 + 2);
}

TEST(MarkdownQuickViewerModel, ACancelledReadShowsNothing)
{
    MarkdownQuickViewerModel model(
        [](FileURL, std::stop_token) -> QCoro::Task<MarkdownQuickViewerContents> {
            // The co_return below is never reached, but it makes the lambda a coroutine, so the
            // exception is kept in the task and comes out when the model awaits it, not from the
            // call itself.
            throw OperationCancelled();
            co_return {};
        });
    const QSignalSpy errors(&model, &MarkdownQuickViewerModel::errorMessageChanged);
    await(model.task(FileURL::fromPath(QStringLiteral("/nonexistent/a.md"))));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_TRUE(model.blocks().isEmpty());
    EXPECT_EQ(errors.count(), 0);
}

TEST(MarkdownQuickViewerModel, AModelDestroyedDuringItsBuildIsNeitherTouchedNorWaitedFor)
{
    std::binary_semaphore gate(0);
    std::atomic<bool> stopSeen = false;
    auto model = std::make_unique<MarkdownQuickViewerModel>([&](FileURL, std::stop_token stop) {
        // The token is captured by value because the parameter is gone once this lambda returns.
        // gate and stopSeen are captured by reference, so the test must await the load before they
        // go out of scope.
        return runOnWorker([&gate, &stopSeen, stop] {
            gate.acquire();
            stopSeen = stop.stop_requested();
            return MarkdownQuickViewerContents{{{0, MarkdownBlock::Rule{}}}, true};
        });
    });
    QCoro::Task<> load = model->task(FileURL::fromPath(QStringLiteral("/nonexistent/a.md")));
    // The worker is held at the gate until the release below, so a destructor that waited for it
    // would hang here.
    model.reset();
    gate.release();
    // The task outlives its model and must still finish, without publishing the truncated result
    // that the worker returns.
    await(std::move(load));
    EXPECT_TRUE(stopSeen);
}

TEST(MarkdownQuickViewerReading, AStopEndsTheBuildWithACancellation)
{
    const TestTree tree;
    QByteArray markdown;
    // At 7 bytes an item this makes about 150,000 list items.
    while (markdown.size() < mebibyte)
        markdown.append("- item\n");
    tree.write("list.md", markdown);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        (void)await(MarkdownQuickViewerReading::contents(tree.url("list.md"), stop.get_token())),
        OperationCancelled);
}

} // namespace
} // namespace Bifold
