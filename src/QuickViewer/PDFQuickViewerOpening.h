#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>
#include <QPdfDocument>

#include <memory>
#include <stop_token>

namespace Bifold::PDFQuickViewerOpening {

// Opens a PDF document on the shared worker pool and hands it to the main thread, which owns
// it from then on; the awaiting coroutine resumes on its own thread. The document is read from
// a descriptor of a regular file that it keeps open, and every page's size has been read, so
// that laying it out on the main thread costs little.
//
// Throws QuickViewerReadError "This file is not a PDF." for anything that does not open as a PDF
// with at least one page, whatever the reason (a missing file, a folder, a FIFO, damaged
// data), and OperationCancelled when stop was requested before the file was opened or while
// its pages were measured.
[[nodiscard]] QCoro::Task<std::unique_ptr<QPdfDocument>> document(FileURL url,
                                                                  std::stop_token stop);

} // namespace Bifold::PDFQuickViewerOpening
