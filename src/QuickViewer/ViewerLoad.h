#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>
#include <stop_token>
#include <utility>

namespace Bifold {

// What one load of a viewer's file gave: its contents, or the error to show in their place.
template <typename T> struct ViewerLoad
{
    std::optional<T> contents;
    std::exception_ptr failure;
};

// Awaits a viewer model's read and says what the model should publish: nothing when the read
// was cancelled, the model went away or its load was stopped meanwhile (what was read is then
// freed here), else the contents or the error. Every quick-viewer model loads this way.
template <typename T>
QCoro::Task<std::optional<ViewerLoad<T>>>
settleViewerLoad(QCoro::Task<T> reading, QPointer<QObject> model, std::stop_token stop)
{
    ViewerLoad<T> load;
    try {
        load.contents.emplace(co_await std::move(reading));
    } catch (const OperationCancelled &) {
        co_return std::nullopt;
    } catch (...) {
        load.failure = std::current_exception();
    }
    if (model.isNull() || stop.stop_requested())
        co_return std::nullopt;
    co_return std::move(load);
}

} // namespace Bifold
