#pragma once

#include <QCoroTask>

namespace Bifold {

// Lets an asynchronous operation that a key, button or callback started run to its end on the
// main thread, tied to no view: the caller returns at once. An error that escapes the
// operation (it should report its own failures) is recorded as an issue; a cancellation is not.
void startDetached(QCoro::Task<> task);

} // namespace Bifold
