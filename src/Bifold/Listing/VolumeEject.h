#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QByteArray>
#include <QCoroTask>

#include <glib.h>

#include <functional>
#include <memory>
#include <stop_token>

namespace Bifold {

// The system's side of ejecting a volume: finds the mount at a path and asks for its drive to
// be ejected when it can be, else for the mount to be ejected or unmounted. An interface so
// that tests can script the system's answers.
class VolumeEjector
{
public:
    // Receives the outcome: nullptr on success, otherwise an error whose ownership passes to
    // the receiver.
    using Completion = std::function<void(GError *error)>;

    virtual ~VolumeEjector() = default;

    // Starts the request for the volume mounted at mountPath (its exact bytes). Called on the
    // main thread. completion runs once, on any thread, possibly before start returns.
    virtual void start(const QByteArray &mountPath, Completion completion) = 0;

    // The GIO implementation, whose answers arrive through the GLib main context that Qt's
    // event loop runs on the main thread.
    [[nodiscard]] static std::shared_ptr<VolumeEjector> gio();
};

namespace PanelListing {

// Ejects or unmounts the volume at the URL. Await it on the main thread. Throws
// OperationCancelled when stop is already triggered (then nothing is asked of the system) or
// when the system reports the request as cancelled or already handled by its own dialog, and
// DiskActionError with the system's message for every other failure (a busy volume, say).
[[nodiscard]] QCoro::Task<void>
ejectVolume(FileURL volume, std::stop_token stop,
            std::shared_ptr<VolumeEjector> ejector = VolumeEjector::gio());

} // namespace PanelListing
} // namespace Bifold
