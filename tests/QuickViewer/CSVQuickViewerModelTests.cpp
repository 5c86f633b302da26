/*
 * Checks how a CSV model loads a table through a coroutine: a load begins in an empty, loading
 * state, ends with a table or an error message, and replaces what the load before it left. Two
 * tests read files written to a test tree; the other two hand the constructor their own reader to
 * control cancellation and timing. Loads within a test share one model, so their order matters:
 * later checks also show that earlier state is gone.
 */
#include "QuickViewer/CSVQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/Worker.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::await;
using Testing::TestTree;

constexpr qsizetype mebibyte = 1'048'576;

QList<QString> titles(const CSVQuickViewerModel &model)
{
    QList<QString> result;
    for (const CSVColumn &column : model.columns())
        result.append(column.title);
    return result;
}

TEST(CSVQuickViewerModel, LoadsAFileAsATableOrItsError)
{
    // Records of "0123456789" until past the first MiB; the cut record is dropped.
    QByteArray large = "number\n";
    // The finished text has 7 + 95,325 * 11 = 1,048,582 bytes, 6 past the limit, so the read ends
    // 5 bytes into the last record.
    while (large.size() <= mebibyte)
        large.append("0123456789\n");
    const TestTree tree({});
    tree.write("people.csv", "name;age\r\nAda;36\r\nAlan\r\n");
    tree.write("large.csv", large);
    // The explicit size keeps the zero byte, at which a plain C string would end.
    tree.write("zero.csv", QByteArray("a,b\n\0", 5));
    tree.write("empty.csv", {});
    tree.write("mark.csv", "\xEF\xBB\xBF");

    CSVQuickViewerModel model;
    EXPECT_TRUE(model.isLoading());

    await(model.task(tree.url("people.csv")));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(titles(model), (QList<QString>{u"name"_s, u"age"_s}));
    // The short record stays a row of one cell; it is not padded to the two columns of the header.
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.rows().at(1).cells, QList<QString>{u"Alan"_s});
    EXPECT_FALSE(model.isTruncated());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    await(model.task(tree.url("large.csv")));
    EXPECT_TRUE(model.isTruncated());
    // The whole records of the first MiB; the one cut at the end is dropped.
    EXPECT_EQ(model.rows().size(), (mebibyte - 7) / 11);
    EXPECT_EQ(model.rows().last().cells, QList<QString>{u"0123456789"_s});

    // Follows a truncated load of many rows, so the empty lists and the cleared flag show that a
    // failed load keeps nothing of the table before it.
    await(model.task(tree.url("zero.csv")));
    EXPECT_EQ(model.errorMessage(), u"This file is not text."_s);
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.columns().isEmpty());
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_FALSE(model.isTruncated());

    // Neither file has any text to parse, which counts as an empty table and not as an error. The
    // message left by zero.csv must also go.
    for (const char *name : {"empty.csv", "mark.csv"}) {
        SCOPED_TRACE(name);
        await(model.task(tree.url(name)));
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_FALSE(model.isLoading());
        EXPECT_TRUE(model.columns().isEmpty());
    }
}

TEST(CSVQuickViewerModel, NotifiesOnlyRealChanges)
{
    const TestTree tree({});
    tree.write("empty.csv", {});
    tree.write("a.csv", "a\n1\n");
    tree.write("b.csv", "a\n2\n");
    CSVQuickViewerModel model;
    // The spies count only what is emitted after they connect, so they must exist before the first
    // load.
    const QSignalSpy columns(&model, &CSVQuickViewerModel::columnsChanged);
    const QSignalSpy rows(&model, &CSVQuickViewerModel::rowsChanged);
    const QSignalSpy truncation(&model, &CSVQuickViewerModel::isTruncatedChanged);
    const QSignalSpy loading(&model, &CSVQuickViewerModel::isLoadingChanged);
    const QSignalSpy errors(&model, &CSVQuickViewerModel::errorMessageChanged);

    // A new model is already loading and empty: only the end of loading is news.
    await(model.task(tree.url("empty.csv")));
    EXPECT_EQ(columns.count() + rows.count() + truncation.count() + errors.count(), 0);
    EXPECT_EQ(loading.count(), 1);

    // Filled, then emptied and filled again by the next load; lists are compared by value.
    await(model.task(tree.url("a.csv")));
    await(model.task(tree.url("b.csv")));
    // One change fills the lists from a.csv, one empties them when b.csv starts and one fills them
    // again. The columns count too, although both files have the same header.
    EXPECT_EQ(columns.count(), 3);
    EXPECT_EQ(rows.count(), 3);
    // The first load only ends loading, which gives 1; the two after it each start and end it,
    // which gives 1 + 2 + 2.
    EXPECT_EQ(loading.count(), 5);
    EXPECT_EQ(truncation.count() + errors.count(), 0);
}

TEST(CSVQuickViewerModel, ACancelledReadLeavesItLoading)
{
    CSVQuickViewerModel model([](FileURL, std::stop_token) -> QCoro::Task<TextQuickViewerContents> {
        throw OperationCancelled();
        // Never reached, but it makes the lambda a coroutine, so the exception travels in the task
        // and surfaces where the task is awaited.
        co_return {};
    });
    const QSignalSpy errors(&model, &CSVQuickViewerModel::errorMessageChanged);
    await(model.task(FileURL::fromPath(u"/nonexistent/a.csv"_s)));
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(errors.count(), 0);
}

TEST(CSVQuickViewerModel, AModelDestroyedDuringItsReadIsNeitherTouchedNorWaitedFor)
{
    // Holds the worker inside its read until the model is gone. A destructor that waited for the
    // read would hang here, since the gate opens only after it returns.
    std::binary_semaphore gate(0);
    std::atomic<bool> stopSeen = false;
    auto model = std::make_unique<CSVQuickViewerModel>([&](FileURL, std::stop_token stop) {
        return runOnWorker([&gate, &stopSeen, stop] {
            gate.acquire();
            stopSeen = stop.stop_requested();
            // The read ends with an ordinary result even though a stop was requested, so the load
            // gets contents to deliver after its model has died.
            return TextQuickViewerContents{u"a,b\n1,2"_s, false};
        });
    });
    QCoro::Task<> load = model->task(FileURL::fromPath(u"/nonexistent/a.csv"_s));
    model.reset();
    gate.release();
    // The worker refers to the gate and the flag on this stack, so the load has to finish before
    // they go out of scope and before the flag is checked.
    await(std::move(load));
    EXPECT_TRUE(stopSeen);
}

} // namespace
} // namespace Bifold
