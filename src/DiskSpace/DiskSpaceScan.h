#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/AsyncStream.h"
#include "DiskSpace/DiskSpaceCancellation.h"
#include "DiskSpace/DiskSpaceEvent.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace Bifold::DiskSpaceScan {

// The monotonic clock the scan paces its heartbeat with; tests inject their own.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Measures the allocated size of every child of the folder at `at` on the shared worker pool
// and streams what it finds (see DiskSpaceEvent). The scan starts at once. It stops when the
// cancellation is set or the consumer lets go of the stream (which also sets the
// cancellation); the stream always ends normally, never with an error.
//
// Sizes are st_blocks * 512; a folder counts itself and everything below it, hard links count
// at every occurrence, mount points below are crossed and symbolic links are never followed.
// Hidden entries are included. Files are measured before folders, each group in the order the
// folder lists them.
//
// While a folder child is measured, `current` is sent again with its name when the count of
// entries met is a multiple of 256 and at least 0.2 s has passed on `clock` since the last
// time (or the start of that child).
[[nodiscard]] AsyncStream<DiskSpaceEvent>
events(const FileURL &at, std::shared_ptr<DiskSpaceCancellation> cancellation, Clock clock = {});

// The same scan on the calling thread, handing each event to send; it returns when the scan
// ends. It blocks for as long as the measurement takes and stops when the cancellation is set
// or stop is requested. events() runs it on the worker pool.
void run(const FileURL &at, const DiskSpaceCancellation &cancellation, const std::stop_token &stop,
         const Clock &clock, const std::function<void(DiskSpaceEvent)> &send);

} // namespace Bifold::DiskSpaceScan
