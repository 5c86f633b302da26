#include "DiskSpaceScan.h"

#include "Bifold/Support/DirectoryEntries.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"
#include "SubtreeMeasurer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace Bifold::DiskSpaceScan {

namespace {

using DiskSpaceDetail::Measured;
using DiskSpaceDetail::SubtreeMeasurer;

constexpr auto heartbeatInterval = std::chrono::milliseconds(200);
// Beyond this many threads a walk gains little on one disk and only crowds the machine.
constexpr unsigned maximumThreads = 16;

// One listed child before it is measured.
struct Child
{
    QString id;
    QString name;
    std::string encodedName;
    bool isDirectory = false;
    bool isSymlink = false;
    // The allocated size of the entry itself.
    int64_t byteCount = 0;
};

// Reads every name of the open folder except "." and ".."; the errno of a failed read, or 0.
int listFolder(int fd, std::vector<std::string> &names)
{
    std::vector<char> buffer(size_t{64} * 1024);
    return readDirectoryEntries(fd, buffer, [&](const DirectoryEntry &entry) {
        names.emplace_back(entry.name);
        return true;
    });
}

Child makeChild(const FileURL &folder, int folderFd, const std::string &encodedName)
{
    Child child;
    child.encodedName = encodedName;
    child.name = decodeFileName(encodedName);
    child.id = folder.appending(child.name).path();
    struct stat status;
    // An entry that cannot be stat'ed stays a plain entry of 0 bytes.
    if (::fstatat(folderFd, encodedName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        child.isSymlink = S_ISLNK(status.st_mode);
        child.isDirectory = S_ISDIR(status.st_mode);
        child.byteCount = std::max<int64_t>(0, static_cast<int64_t>(status.st_blocks) * 512);
    }
    return child;
}

unsigned helperCount()
{
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, maximumThreads);
    return threads - 1;
}

} // namespace

void run(const FileURL &at, const DiskSpaceCancellation &cancellation, const std::stop_token &stop,
         const Clock &clock, const std::function<void(DiskSpaceEvent)> &send)
{
    // The flag is tested first: it is what Stop and a change of folder set.
    const auto stopped = [&cancellation, &stop] {
        return cancellation.isCancelled() || stop.stop_requested();
    };
    if (stopped())
        return;

    // The folder itself is opened as the user named it, through a link if it is one.
    const UniqueFd folder(::open(at.encodedPath().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        send(DiskSpaceEvent::makeFailed(systemErrorDescription(errno)));
        return;
    }
    std::vector<std::string> names;
    if (const int error = listFolder(folder.get(), names); error != 0) {
        send(DiskSpaceEvent::makeFailed(systemErrorDescription(error)));
        return;
    }

    // Files first, then folders, each in the order the folder lists them.
    std::vector<Child> children;
    std::vector<Child> folders;
    children.reserve(names.size());
    for (const std::string &name : names) {
        if (stopped())
            return;
        Child child = makeChild(at, folder.get(), name);
        (child.isDirectory ? folders : children).push_back(std::move(child));
    }
    std::ranges::move(folders, std::back_inserter(children));
    send(DiskSpaceEvent::makeChildCount(static_cast<int>(children.size())));

    SubtreeMeasurer measurer(stopped, helperCount());
    const Clock now = clock ? clock : [] { return std::chrono::steady_clock::now(); };
    for (const Child &child : children) {
        if (stopped())
            return;
        send(DiskSpaceEvent::makeCurrent(child.name));
        int64_t size = child.byteCount;
        int unread = 0;
        if (child.isDirectory) {
            // The heartbeat tells the report that a long measurement is still moving.
            auto last = now();
            const SubtreeMeasurer::BatchCallback heartbeat = [&] {
                const auto instant = now();
                if (instant - last >= heartbeatInterval) {
                    last = instant;
                    send(DiskSpaceEvent::makeCurrent(child.name));
                }
            };
            const Measured measured =
                measurer.measure(folder.get(), child.encodedName, child.byteCount, heartbeat);
            if (measured.cancelled)
                return;
            size = measured.byteCount;
            unread = measured.unreadCount;
        }
        send(DiskSpaceEvent::makeItem(
            DiskSpaceItem{child.id, child.name, child.isDirectory, child.isSymlink, size, 0},
            unread));
    }
}

AsyncStream<DiskSpaceEvent> events(const FileURL &at,
                                   std::shared_ptr<DiskSpaceCancellation> cancellation, Clock clock)
{
    auto [stream, continuation] = AsyncStream<DiskSpaceEvent>::make();
    auto producerStop = std::make_shared<std::stop_source>();
    // The consumer letting go stops the producer: both its own stop and the shared flag.
    continuation.setOnTermination([producerStop, cancellation] {
        producerStop->request_stop();
        cancellation->cancel();
    });
    // A scan takes as long as the tree is large, so it gets a thread of its own instead of
    // holding one of the few threads of the shared pool that every other disk operation needs.
    try {
        std::thread([at, cancellation, clock = std::move(clock), continuation = continuation,
                     stop = producerStop->get_token()] {
            try {
                run(at, *cancellation, stop, clock,
                    [&continuation](DiskSpaceEvent event) { continuation.send(std::move(event)); });
            } catch (...) {
                // Nothing but a lack of memory can end up here; the stream still ends normally
                // so that the report does not wait forever.
                reportIssue(std::current_exception());
            }
            continuation.finish();
        }).detach();
    } catch (...) {
        reportIssue(std::current_exception());
        continuation.finish();
    }
    return std::move(stream);
}

} // namespace Bifold::DiskSpaceScan
