/*
 * Runs PanelListing::readText() as a worker job that owns its URL and stop token, leaving the
 * caller's thread free during the read.
 */
#include "TextQuickViewerReading.h"

#include "Bifold/Listing/TextFiles.h"
#include "Bifold/Support/Worker.h"

#include <utility>

namespace Bifold::TextQuickViewerReading {

QCoro::Task<TextQuickViewerContents> contents(FileURL url, std::stop_token stop)
{
    co_return co_await runOnWorker([url = std::move(url), stop = std::move(stop)] {
        return PanelListing::readText(url, FileTextMode::view, stop);
    });
}

} // namespace Bifold::TextQuickViewerReading
