#include "PDFQuickViewerOpening.h"

#include "Bifold/Listing/RegularFiles.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/UniqueFd.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/QuickViewerReadError.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

#include <utility>

namespace Bifold::PDFQuickViewerOpening {

namespace {

[[noreturn]] void throwNotPDF()
{
    throw QuickViewerReadError(
        QCoreApplication::translate("PDFQuickViewer", "This file is not a PDF."));
}

// Returns a document that lives on the main thread and that the caller owns.
QPdfDocument *open(const FileURL &url, const std::stop_token &stop, QThread *mainThread)
{
    throwIfCancelled(stop);
    struct stat status{};
    UniqueFd descriptor;
    try {
        descriptor = openRegularFile(url.encodedPath(), status, {});
    } catch (const DiskActionError &) {
        throwNotPDF();
    }

    auto document = std::make_unique<QPdfDocument>();
    // The document reads its pages from the file as they are drawn, so the file goes with it.
    auto *file = new QFile(document.get());
    if (!file->open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throwNotPDF();
    (void)descriptor.release();
    // Synchronous for a file, which is not a sequential device.
    document->load(file);
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
        throwNotPDF();

    // The view lays out every page on the main thread; the sizes read here are kept by the
    // document, so that costs little there.
    const int pageCount = document->pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page % 256 == 0)
            throwIfCancelled(stop);
        (void)document->pagePointSize(page);
    }

    document->moveToThread(mainThread);
    return document.release();
}

} // namespace

QCoro::Task<std::unique_ptr<QPdfDocument>> document(FileURL url, std::stop_token stop)
{
    QThread *const mainThread = QCoreApplication::instance()->thread();
    // The work hands back a plain pointer, which is taken into ownership here on the main
    // thread at once: a result that the worker pool might drop last must not own a document
    // that lives on the main thread.
    QPdfDocument *const opened =
        co_await runOnWorker([url = std::move(url), stop = std::move(stop), mainThread] {
            return open(url, stop, mainThread);
        });
    co_return std::unique_ptr<QPdfDocument>(opened);
}

} // namespace Bifold::PDFQuickViewerOpening
