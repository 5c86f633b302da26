#pragma once

#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>

#include <stop_token>

namespace Bifold {

// The beginning of a file as text: at most its first MiB, cut back to a whole UTF-8 character,
// with isTruncated set when the file goes on beyond it.
using TextQuickViewerContents = FileTextContents;

namespace TextQuickViewerReading {

// Reads the start of a file for the text, CSV, Markdown and XML viewers, on the shared worker
// pool; the awaiting coroutine resumes on its own thread. Only a regular file is read, never
// more than 1,048,577 bytes of it, whatever its size. Throws DiskActionError with the message to
// show ("This file is not text." for a zero byte or invalid UTF-8, the system's description when
// the file cannot be read) and OperationCancelled when stop was requested before the read.
[[nodiscard]] QCoro::Task<TextQuickViewerContents> contents(FileURL url, std::stop_token stop);

} // namespace TextQuickViewerReading

} // namespace Bifold
