#pragma once

#include <QString>

#include <functional>

namespace Bifold::Testing {

// Points HOME and the XDG_* variables into a fresh temporary folder and selects Qt's offscreen
// platform when none is set. Must run before any Qt or GLib call: GLib reads these once per
// process. The test mains call it first thing.
void prepareTestEnvironment();

// Removes the temporary home folder with everything in it; the test mains call it last.
void cleanupTestEnvironment();

// The temporary home folder made by prepareTestEnvironment().
[[nodiscard]] QString testHome();

// Runs body in a forked child as the unprivileged user "nobody" (uid and gid 65534) and returns
// true when it returned true. Root ignores permission bits, so "permission denied" cases need
// this. The child must not touch Qt objects shared with the parent's event loop.
[[nodiscard]] bool runUnprivileged(const std::function<bool()> &body);

// Ends the process with SIGALRM unless destroyed within the given seconds, so that a test of
// something that could hang fails instead of stalling the run. A forked child needs its own.
class HangGuard
{
public:
    explicit HangGuard(unsigned seconds);
    ~HangGuard();
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;
};

// True when the tests run as root (as in CI), so that runUnprivileged can drop privileges.
[[nodiscard]] bool isRoot();

} // namespace Bifold::Testing
