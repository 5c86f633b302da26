#include "MediaFileOpening.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/QuickViewerReadError.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

UniqueFd openRegularFile(const QByteArray &path, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    UniqueFd file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status{};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        //: Shown when an MP3 cannot be opened.
        throw QuickViewerReadError(
            QCoreApplication::translate("AudioQuickViewer", "This file could not be played."));
    }
    return file;
}

} // namespace

QCoro::Task<UniqueFd> openMediaFile(FileURL url, std::stop_token stop)
{
    // Handed back as a plain number: the worker's result must be copyable.
    const int descriptor = co_await runOnWorker([path = url.encodedPath(), stop = std::move(stop)] {
        return openRegularFile(path, stop).release();
    });
    co_return UniqueFd(descriptor);
}

QString mediaSourcePath(const UniqueFd &file)
{
    return u"/proc/self/fd/%1"_s.arg(file.get());
}

} // namespace Bifold
