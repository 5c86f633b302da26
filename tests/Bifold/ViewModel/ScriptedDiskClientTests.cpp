#include "TestSupport/ScriptedDiskClient.h"

#include "Bifold/Support/DiskErrors.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace Bifold {
namespace {

using Testing::ScriptedDiskClient;
using Operation = ScriptedDiskClient::Operation;

FileURL url(const char *path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

// Runs one awaited operation and records how it ended: "done" or the error's message.
QCoro::Task<> record(QCoro::Task<> operation, std::optional<QString> &outcome)
{
    try {
        co_await std::move(operation);
        outcome = QStringLiteral("done");
    } catch (const DiskActionError &error) {
        outcome = error.message();
    }
}

// The fake that the window-model tests hold their transfers in: a held call waits for the
// test, which releases or fails it in any order; a scripted failure applies to the calls that
// the test does not fail itself.
TEST(ScriptedDiskClient, HoldsTransfersUntilReleasedOrFailedInAnyOrder)
{
    ScriptedDiskClient disk;
    const DiskClient client = disk.client();
    disk.hold(Operation::copy, true);
    disk.hold(Operation::move, true);
    disk.setFailure(Operation::trash,
                    std::make_exception_ptr(DiskActionError(QStringLiteral("no trash"))));

    std::optional<QString> copied;
    std::optional<QString> moved;
    std::optional<QString> trashed;
    const QCoro::Task<> copying = record(client.copy(url("/a"), url("/b"), nullptr, {}), copied);
    const QCoro::Task<> moving = record(client.move(url("/c"), url("/d"), nullptr, {}), moved);
    const QCoro::Task<> trashing = record(client.trash(url("/e"), {}), trashed);
    EXPECT_EQ(trashed, QStringLiteral("no trash")) << "an operation not held answers at once";

    ASSERT_EQ(disk.heldCount(), 2);
    EXPECT_EQ(disk.heldCall(0).operation, Operation::copy);
    EXPECT_EQ(disk.heldCall(1).source, url("/c"));
    EXPECT_EQ(disk.heldCall(1).destination, url("/d"));
    disk.fail(1, std::make_exception_ptr(DiskActionError(QStringLiteral("busy"))));
    disk.release(0);
    EXPECT_FALSE(copied) << "the caller resumes from the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied && moved; }));
    EXPECT_EQ(copied, QStringLiteral("done"));
    EXPECT_EQ(moved, QStringLiteral("busy"));
    EXPECT_EQ(disk.calls().size(), 3);
    EXPECT_EQ(disk.calls(Operation::trash).size(), 1);
}

} // namespace
} // namespace Bifold
