#include "MarkdownImageFiles.h"

#include "Bifold/Listing/RegularFiles.h"
#include "Bifold/Support/DiskErrors.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace Bifold {

namespace {

// The picture's size from its header; a format whose reader cannot tell without decoding is
// decoded once here, on the builder's thread, and the pixels are dropped.
[[nodiscard]] QSize headerSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (const QSize size = reader.size(); size.isValid() && !size.isEmpty())
        return size;
    if (!reader.canRead())
        return {};
    const QImage image = reader.read();
    return image.isNull() ? QSize() : image.size();
}

} // namespace

MarkdownImageFiles::MarkdownImageFiles(qsizetype fileLimit, qsizetype documentLimit)
    : m_fileLimit(fileLimit)
    , m_documentLimit(documentLimit)
{}

MarkdownImageFiles::Image MarkdownImageFiles::image(const FileURL &file)
{
    const QString key = file.standardized().path();
    if (const auto known = m_images.constFind(key); known != m_images.cend())
        return *known;
    Image image;
    image.data = read(file);
    if (image.data)
        image.size = headerSize(*image.data);
    m_images.insert(key, image);
    return image;
}

std::optional<QByteArray> MarkdownImageFiles::read(const FileURL &file)
{
    const qsizetype allowed = std::min(m_fileLimit, m_documentLimit - m_used);
    try {
        struct stat status{};
        const UniqueFd fd = openRegularFile(file.encodedPath(), status, QString());
        if (status.st_size > allowed)
            return std::nullopt;
        // One byte more than allowed tells a file that grew since it was measured.
        QByteArray bytes = readFilePrefix(fd.get(), allowed + 1, status.st_size);
        if (bytes.size() > allowed)
            return std::nullopt;
        m_used += bytes.size();
        return bytes;
    } catch (const DiskActionError &) {
        // A picture that cannot be read leaves its alt text in its place.
        return std::nullopt;
    }
}

} // namespace Bifold
