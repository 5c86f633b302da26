/*
 * Runs PanelListing::ejectVolume through a coroutine wrapper that turns its cancellation and
 * disk-error exceptions into a plain result, which the tests then compare. A scripted ejector
 * supplies chosen answers with chosen timing, to check how an error is classified and on which
 * thread the caller resumes. Other tests go through GIO itself, two of them on ramfs mounts they
 * create. Those two need root and skip without it, and a guard detaches the mount when the test
 * ends.
 */
#include "Bifold/Listing/VolumeEject.h"

#include "Bifold/Support/DiskErrors.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <thread>

namespace Bifold {
namespace {

FileURL url(const char *path)
{
    return FileURL::fromEncodedPath(path);
}

// How the scripted system delivers its answer.
enum class Delivery { later, duringStart, fromAnotherThread };

// Stands in for GIO: records what it was asked and answers with a scripted error.
class ScriptedEjector final : public VolumeEjector
{
public:
    // The message decides between success and failure: with a null message no error is built, and
    // domain and code are ignored. Only the pointer is kept, so the text must still exist when
    // start runs; the string literals used here do.
    ScriptedEjector(Delivery delivery, GQuark domain, int code, const char *message)
        : m_delivery(delivery)
        , m_domain(domain)
        , m_code(code)
        , m_message(message)
    {}
    ~ScriptedEjector() override
    {
        // Destroying a std::thread that is still joinable ends the process, so the answering
        // thread is joined first.
        if (m_thread.joinable())
            m_thread.join();
    }

    void start(const QByteArray &mountPath, Completion completion) override
    {
        // Recorded before the answer goes out, so the request is in the list even when the
        // completion runs inside start.
        requests.append(mountPath);
        GError *error =
            m_message != nullptr ? g_error_new_literal(m_domain, m_code, m_message) : nullptr;
        switch (m_delivery) {
        case Delivery::later:
            // A zero-delay timer fires only after control is back in the event loop, so start has
            // returned by then. It needs an event loop on the calling thread.
            QTimer::singleShot(0, [completion, error] { completion(error); });
            return;
        case Delivery::duringStart:
            completion(error);
            // A second answer must be ignored.
            completion(nullptr);
            return;
        case Delivery::fromAnotherThread:
            // This answer may arrive before or after start returns, so the code under test has to
            // cope with both orders.
            m_thread = std::thread([completion, error] { completion(error); });
            return;
        }
    }

    QList<QByteArray> requests;

private:
    Delivery m_delivery;
    GQuark m_domain;
    int m_code;
    const char *m_message;
    std::thread m_thread;
};

enum class Outcome { success, cancellation, failure };

struct EjectResult
{
    Outcome outcome = Outcome::success;
    QString message;
    bool resumedOnMainThread = false;
};

// The parameters are taken by value so that they live in the coroutine frame across the
// suspension.
QCoro::Task<EjectResult> eject(FileURL volume, std::stop_token stop,
                               std::shared_ptr<VolumeEjector> ejector)
{
    EjectResult result;
    try {
        // An exception of another type is not turned into an outcome; it travels on to whoever
        // awaits this task.
        co_await PanelListing::ejectVolume(std::move(volume), std::move(stop), std::move(ejector));
    } catch (const OperationCancelled &) {
        result.outcome = Outcome::cancellation;
    } catch (const DiskActionError &error) {
        result.outcome = Outcome::failure;
        result.message = error.message();
    }
    // Taken after the handlers, so it holds for success, cancellation and failure alike: it tells
    // which thread the coroutine continued on, even if the answer came from elsewhere.
    result.resumedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    co_return result;
}

TEST(VolumeEject, TheSystemsAnswerBecomesSuccessCancellationOrItsMessage)
{
    struct Case
    {
        const char *name;
        Delivery delivery;
        GQuark domain;
        int code;
        const char *message;
        Outcome outcome;
    };
    // The last row carries the number of G_IO_ERROR_CANCELLED under G_FILE_ERROR and still expects
    // a failure, so a code counts as a cancellation only together with its domain.
    const Case cases[] = {
        {"ejected", Delivery::later, 0, 0, nullptr, Outcome::success},
        {"ejected, answered during start", Delivery::duringStart, 0, 0, nullptr, Outcome::success},
        {"already shown by the system", Delivery::later, G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED,
         "handled", Outcome::cancellation},
        {"cancelled by the user", Delivery::fromAnotherThread, G_IO_ERROR, G_IO_ERROR_CANCELLED,
         "Operation was cancelled", Outcome::cancellation},
        {"volume in use", Delivery::later, G_IO_ERROR, G_IO_ERROR_BUSY,
         "umount: /media/stick: target is busy.", Outcome::failure},
        {"failure answered from another thread", Delivery::fromAnotherThread, G_IO_ERROR,
         G_IO_ERROR_FAILED, "Not authorized to perform operation", Outcome::failure},
        {"cancellation code of another domain", Delivery::duringStart, G_FILE_ERROR,
         G_IO_ERROR_CANCELLED, "Some other error", Outcome::failure},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto ejector =
            std::make_shared<ScriptedEjector>(c.delivery, c.domain, c.code, c.message);
        // The byte 0xFF cannot occur in UTF-8, so the path only matches below if it reaches the
        // ejector as raw bytes.
        const EjectResult result = Testing::await(eject(url("/media/stick\xff"), {}, ejector));
        EXPECT_EQ(result.outcome, c.outcome);
        // A cancellation carries no text into the result, so the message is compared for failures
        // alone.
        if (c.outcome == Outcome::failure)
            EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(result.resumedOnMainThread);
        EXPECT_EQ(ejector->requests, QList<QByteArray>{QByteArray("/media/stick\xff")});
    }
}

TEST(VolumeEject, AnAlreadyCancelledCallerAsksTheSystemForNothing)
{
    // If asked, this ejector would answer with success, so a cancellation can only come from the
    // stop request made beforehand.
    const auto ejector = std::make_shared<ScriptedEjector>(Delivery::later, 0, 0, nullptr);
    std::stop_source stop;
    stop.request_stop();
    const EjectResult result =
        Testing::await(eject(url("/media/stick"), stop.get_token(), ejector));
    EXPECT_EQ(result.outcome, Outcome::cancellation);
    EXPECT_TRUE(ejector->requests.isEmpty());
}

TEST(VolumeEject, GioReportsAPathWithoutAMountInItsOwnWords)
{
    const EjectResult result =
        Testing::await(eject(url("/nonexistent-bifold-volume"), {}, VolumeEjector::gio()));
    // Only the presence of a text is checked, since the wording belongs to GIO.
    EXPECT_EQ(result.outcome, Outcome::failure);
    EXPECT_FALSE(result.message.isEmpty());
}

// A mounted file system has a device number other than that of the folder above it. The parent of
// "/" is "/" itself, so the root gives false, as does a path that cannot be examined.
bool isMountPoint(const QByteArray &path)
{
    struct stat inside = {};
    struct stat parent = {};
    return ::stat(path.constData(), &inside) == 0 &&
           ::stat((path + "/..").constData(), &parent) == 0 && inside.st_dev != parent.st_dev;
}

TEST(VolumeEject, GioUnmountsAVolumeOnceItIsNoLongerInUse)
{
    const Testing::TestTree tree({"volume/"});
    const QByteArray mountPoint = tree.path("volume");
    // GIO leaves out tmpfs as a system-internal mount, but shows a ramfs below the home folder.
    if (!Testing::isRoot() || ::mount("ramfs", mountPoint.constData(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "mounting needs root";
    // Whatever happens below, nothing stays mounted.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray *)> unmount(
        &mountPoint, [](const QByteArray *path) { ::umount2(path->constData(), MNT_DETACH); });

    {
        // An open file keeps the ramfs busy, which makes the system refuse a normal unmount.
        const int busy =
            ::open((mountPoint + "/open.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(busy, 0);
        // The file is closed only after the answer has arrived; closing it earlier could let the
        // unmount succeed.
        const EjectResult refused =
            Testing::await(eject(tree.url("volume"), {}, VolumeEjector::gio()));
        ::close(busy);
        EXPECT_EQ(refused.outcome, Outcome::failure);
        EXPECT_FALSE(refused.message.isEmpty());
        EXPECT_TRUE(isMountPoint(mountPoint));
    }

    // The same request as before, with the open file gone as the only difference.
    const EjectResult ejected = Testing::await(eject(tree.url("volume"), {}, VolumeEjector::gio()));
    EXPECT_EQ(ejected.outcome, Outcome::success) << ejected.message.toStdString();
    EXPECT_FALSE(isMountPoint(mountPoint));
}

TEST(VolumeEject, AStaleButtonEjectsNothingOfTheMountThatHoldsItsPath)
{
    const Testing::TestTree tree({"volume/"});
    const QByteArray outer = tree.path("volume");
    const QByteArray inner = outer + "/inner";
    // Root is tested first, so mount is not even tried without it. Skipping leaves the function,
    // so the guard below exists only once the mount has succeeded.
    if (!Testing::isRoot() || ::mount("ramfs", outer.constData(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "mounting needs root";
    // The pointer owns no memory; its deleter is used as a scope guard. Being declared after the
    // tree and the path, it runs before either is destroyed, so the folder is unmounted before the
    // tree goes.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray *)> unmount(
        &outer, [](const QByteArray *path) { ::umount2(path->constData(), MNT_DETACH); });
    // Created after the outer mount, because a folder made earlier would be hidden beneath it.
    ASSERT_EQ(::mkdir(inner.constData(), 0755), 0);
    ASSERT_EQ(::mount("ramfs", inner.constData(), "ramfs", 0, nullptr), 0);
    // Unmounted behind the program's back: its button still shows.
    ASSERT_EQ(::umount2(inner.constData(), MNT_DETACH), 0);

    // The inner path still exists, now as a plain folder on the outer ramfs. Looking up the mount
    // around it would therefore find the outer one, which must not be ejected in its place.
    const EjectResult stale = Testing::await(
        eject(FileURL::fromEncodedPath((inner + '/').toStdString()), {}, VolumeEjector::gio()));
    EXPECT_EQ(stale.outcome, Outcome::failure);
    EXPECT_EQ(stale.message, QStringLiteral("This volume is no longer mounted."));
    EXPECT_TRUE(isMountPoint(outer));
}

} // namespace
} // namespace Bifold
