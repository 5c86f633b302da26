#include "VolumeEject.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <gio/gio.h>

#include <atomic>
#include <coroutine>
#include <utility>

namespace Bifold {

namespace {

struct ErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

class GioVolumeEjector final : public VolumeEjector
{
public:
    void start(const QByteArray &mountPath, Completion completion) override
    {
        GFile *file = g_file_new_for_path(mountPath.constData());
        GError *error = nullptr;
        GMount *mount = g_file_find_enclosing_mount(file, nullptr, &error);
        g_object_unref(file);
        if (mount == nullptr) {
            completion(error);
            return;
        }
        // The volume list is not watched, so a button can outlive its mount. GIO then finds the
        // mount that holds the old mount point, which may be another disk: eject nothing then.
        if (!hasRootAt(mount, mountPath)) {
            g_object_unref(mount);
            const QByteArray message =
                QCoreApplication::translate("Bifold", "This volume is no longer mounted.").toUtf8();
            completion(
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_MOUNTED, message.constData()));
            return;
        }
        // GIO holds the mount or drive for as long as the request runs; the completion travels
        // as the request's user data and is freed by the callback.
        auto *pending = new Completion(std::move(completion));
        GDrive *drive = g_mount_get_drive(mount);
        // No mount operation: there is no dialog to answer questions with, so GIO asks none.
        if (drive != nullptr && g_drive_can_eject(drive) != FALSE) {
            g_drive_eject_with_operation(drive, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                         &GioVolumeEjector::driveEjected, pending);
        } else if (g_mount_can_eject(mount) != FALSE) {
            g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                         &GioVolumeEjector::mountEjected, pending);
        } else {
            g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                           &GioVolumeEjector::mountUnmounted, pending);
        }
        if (drive != nullptr)
            g_object_unref(drive);
        g_object_unref(mount);
    }

private:
    // Whether the mount's root folder is the given path (a trailing "/" aside).
    static bool hasRootAt(GMount *mount, QByteArray path)
    {
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        GFile *root = g_mount_get_root(mount);
        char *rootPath = g_file_get_path(root);
        const bool same = rootPath != nullptr && path == rootPath;
        g_free(rootPath);
        g_object_unref(root);
        return same;
    }

    static void finish(gpointer data, GError *error)
    {
        std::unique_ptr<Completion> completion(static_cast<Completion *>(data));
        (*completion)(error);
    }

    static void driveEjected(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *error = nullptr;
        g_drive_eject_with_operation_finish(G_DRIVE(source), result, &error);
        finish(data, error);
    }

    static void mountEjected(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *error = nullptr;
        g_mount_eject_with_operation_finish(G_MOUNT(source), result, &error);
        finish(data, error);
    }

    static void mountUnmounted(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *error = nullptr;
        g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error);
        finish(data, error);
    }
};

// Suspends until the ejector's completion has run and resumes the waiting coroutine from the
// main thread's event loop, never inside the completion: the completion may run before start()
// returns, or on another thread. A second call of the completion is ignored.
class EjectAwaiter
{
public:
    EjectAwaiter(VolumeEjector &ejector, QByteArray mountPath)
        : m_ejector(ejector)
        , m_mountPath(std::move(mountPath))
    {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto called = std::make_shared<std::atomic<bool>>(false);
        m_ejector.start(m_mountPath, [this, handle, called](GError *error) {
            ErrorPointer owned(error);
            if (called->exchange(true))
                return;
            m_error = std::move(owned);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }

    ErrorPointer await_resume() { return std::move(m_error); }

private:
    VolumeEjector &m_ejector;
    QByteArray m_mountPath;
    ErrorPointer m_error;
};

} // namespace

std::shared_ptr<VolumeEjector> VolumeEjector::gio()
{
    static const auto ejector = std::make_shared<GioVolumeEjector>();
    return ejector;
}

namespace PanelListing {

QCoro::Task<void> ejectVolume(FileURL volume, std::stop_token stop,
                              std::shared_ptr<VolumeEjector> ejector)
{
    Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "ejectVolume",
               "GIO answers through the main thread's event loop");
    throwIfCancelled(stop);
    const ErrorPointer error = co_await EjectAwaiter(*ejector, volume.encodedPath());
    if (!error)
        co_return;
    // FAILED_HANDLED means the system has already shown the problem to the user; CANCELLED
    // that the user chose not to go on. Neither is reported again.
    if (error->domain == G_IO_ERROR &&
        (error->code == G_IO_ERROR_FAILED_HANDLED || error->code == G_IO_ERROR_CANCELLED))
        throw OperationCancelled();
    throw DiskActionError(QString::fromUtf8(error->message));
}

} // namespace PanelListing
} // namespace Bifold
