/*
 * Runs TextQuickViewerModel's load task to its end and checks what the model then publishes. The
 * first test loads three files in turn into one model with its default reader, so each load meets
 * what the last one left. The other two give the constructor a reader of their own, one that
 * cancels and one held on a semaphore until the model is gone.
 */
#include "QuickViewer/TextQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/Worker.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

namespace Bifold {
namespace {

using Testing::await;
using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

TEST(TextQuickViewerModel, EachLoadStartsFromNothingAndPublishesTheTextBeforeItsFlag)
{
    const TestTree tree({});
    tree.write("large.txt", QByteArray(2 * mebibyte, 'a'));
    // The length is spelled out because the bytes end in NULs, at which a plain C string would
    // stop.
    tree.write("binary.plist", QByteArray("bplist00\xD1\x01\x02\0\0", 13));
    tree.write("small.txt", "small");

    TextQuickViewerModel model;
    QString textWhenFlagged;
    // Reads the text inside the signal, since after the load both are set and their order can no
    // longer be seen.
    QObject::connect(&model, &TextQuickViewerModel::isTruncatedChanged, &model, [&] {
        if (model.isTruncated())
            textWhenFlagged = model.text();
    });
    const QSignalSpy textChanges(&model, &TextQuickViewerModel::textChanged);

    await(model.task(tree.url("large.txt")));
    EXPECT_EQ(model.text(), QString(mebibyte, u'a'));
    EXPECT_TRUE(model.isTruncated());
    EXPECT_EQ(textWhenFlagged.size(), mebibyte);
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    await(model.task(tree.url("binary.plist")));
    EXPECT_EQ(model.text(), QString());
    EXPECT_FALSE(model.isTruncated());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("This file is not text."));

    await(model.task(tree.url("small.txt")));
    EXPECT_EQ(model.text(), QStringLiteral("small"));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // Filled, emptied and filled again; the failed load found the text already empty.
    EXPECT_EQ(textChanges.count(), 3);
}

TEST(TextQuickViewerModel, ACancelledReadShowsNothing)
{
    TextQuickViewerModel model(
        [](FileURL, std::stop_token) -> QCoro::Task<TextQuickViewerContents> {
            // The co_return after the throw makes the lambda a coroutine, so the exception is kept
            // in the task and surfaces where the model awaits it.
            throw OperationCancelled();
            co_return {};
        });
    const QSignalSpy errors(&model, &TextQuickViewerModel::errorMessageChanged);
    await(model.task(FileURL::fromPath(QStringLiteral("/nonexistent/a.txt"))));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.text(), QString());
    EXPECT_EQ(errors.count(), 0);
}

TEST(TextQuickViewerModel, AModelDestroyedDuringItsReadIsNeitherTouchedNorWaitedFor)
{
    std::binary_semaphore gate(0);
    std::atomic<bool> stopSeen = false;
    auto model = std::make_unique<TextQuickViewerModel>([&](FileURL, std::stop_token stop) {
        return runOnWorker([&gate, &stopSeen, stop] {
            gate.acquire();
            stopSeen = stop.stop_requested();
            return TextQuickViewerContents{QStringLiteral("late"), true};
        });
    });
    QCoro::Task<> load = model->task(FileURL::fromPath(QStringLiteral("/nonexistent/a.txt")));
    // The gate opens after the reset, so a destructor that waited for the read would hang here,
    // and the worker reads the stop flag when the model is already gone.
    model.reset();
    gate.release();
    // The read comes back to a model that is gone; the load ends without touching it.
    await(std::move(load));
    EXPECT_TRUE(stopSeen);
}

} // namespace
} // namespace Bifold
