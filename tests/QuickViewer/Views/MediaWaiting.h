#pragma once

#include <QSignalSpy>

#include <functional>

namespace Bifold::Testing {

// Media backends may be slow to start on a loaded machine.
constexpr int backendTimeout = 30'000;

// Waits, with the event loop running, until `done` holds, looking again at each emission of the
// signal; false when it has not come to hold after the signal stayed away for the timeout.
template <typename Object, typename Signal>
bool waitUntil(const Object *sender, Signal signal, const std::function<bool()> &done,
               int timeout = backendTimeout)
{
    QSignalSpy spy(sender, signal);
    while (!done()) {
        if (!spy.wait(timeout))
            return done();
    }
    return true;
}

} // namespace Bifold::Testing
