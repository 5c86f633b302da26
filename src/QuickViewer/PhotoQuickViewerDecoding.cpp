#include "PhotoQuickViewerDecoding.h"

#include "Bifold/Listing/RegularFiles.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/UniqueFd.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/PhotoFitting.h"
#include "QuickViewer/QuickViewerFileType.h"
#include "QuickViewer/QuickViewerReadError.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <sys/stat.h>

#include <memory>
#include <utility>

namespace Bifold::PhotoQuickViewerDecoding {

namespace {

[[nodiscard]] QString notAnImage()
{
    return QCoreApplication::translate("PhotoQuickViewer", "This file is not an image.");
}

// Whether a picture of this size would take more memory than the decoder allocates for one. A
// decoder refuses such a picture before it allocates anything, also where it was asked for a
// smaller size: most formats decode at full size and scale afterwards.
[[nodiscard]] bool exceedsAllocationLimit(QSize size, QImage::Format format)
{
    const int limitInMegabytes = QImageReader::allocationLimit();
    if (limitInMegabytes <= 0 || size.isEmpty())
        return false;
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytes = static_cast<qint64>(size.width()) * size.height() * depth / 8;
    return bytes > static_cast<qint64>(limitInMegabytes) * 1024 * 1024;
}

} // namespace

QImage decode(const FileURL &url, QSize bound, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    struct stat status{};
    const UniqueFd descriptor = openRegularFile(url.encodedPath(), status, notAnImage());
    // Qt reads through the descriptor, never by the path: a name that is not UTF-8 would not
    // survive the round trip through a QString.
    QFile file;
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw QuickViewerReadError(notAnImage());

    // The extension names the format first, as when Qt opens a file by its name: formats without
    // a signature of their own (TGA) would pass for others (ICO) by their contents. When the
    // contents are not of that format, they decide.
    const QByteArray extension = QuickViewerFileType::lowerCasedExtension(url).toLatin1();
    auto chosen = std::make_unique<QImageReader>(&file, extension);
    if (!extension.isEmpty() && !chosen->canRead()) {
        (void)file.seek(0);
        chosen = std::make_unique<QImageReader>(&file);
    }
    QImageReader &reader = *chosen;
    reader.setAutoTransform(true);

    const QSize storedSize = reader.size();
    if (storedSize.isValid()) {
        // The bound is for the picture as shown, which a quarter turn transposes.
        const bool turns =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize storedBound = turns ? bound.transposed() : bound;
        const QSize scaled = decodedImageSize(storedSize, storedBound);
        if (scaled != storedSize)
            reader.setScaledSize(scaled);
    }
    const QImage::Format format = reader.imageFormat();

    QImage image = reader.read();
    if (image.isNull()) {
        if (exceedsAllocationLimit(storedSize, format)) {
            throw QuickViewerReadError(QCoreApplication::translate(
                "PhotoQuickViewer", "This image is too large to preview."));
        }
        throw QuickViewerReadError(notAnImage());
    }
    return image;
}

QCoro::Task<QImage> image(FileURL url, QSize bound, std::stop_token stop)
{
    co_return co_await runOnWorker(
        [url = std::move(url), bound, stop = std::move(stop)] { return decode(url, bound, stop); });
}

} // namespace Bifold::PhotoQuickViewerDecoding
