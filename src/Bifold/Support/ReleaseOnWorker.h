#pragma once

#include <QThreadPool>

#include <utility>

namespace Bifold {

// Destroys a value on the worker pool. A preview tree of a big file or the rows of a big folder
// hold hundreds of thousands of nodes, and freeing them on the main thread would stall the
// window; every owner on the main thread hands its reference over this way, so that the last one
// is dropped off it.
template <typename Value> void releaseOnWorker(Value value)
{
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable {
        [[maybe_unused]] const Value released = std::move(value);
    });
}

} // namespace Bifold
