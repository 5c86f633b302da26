#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <optional>

namespace Bifold {

// The local image files of one Markdown document. Each path is read at most once, and the
// blocks that show it share its bytes. Only regular files are read (a FIFO or a device never
// blocks the reader), each at most fileLimit bytes, and all of them together at most
// documentLimit bytes, in the order they are asked for; past either limit a file gives no data.
// Internal to the quick viewer. Blocks.
class MarkdownImageFiles
{
public:
    static constexpr qsizetype defaultFileLimit = qsizetype{64} * 1024 * 1024;
    static constexpr qsizetype defaultDocumentLimit = qsizetype{256} * 1024 * 1024;

    struct Image
    {
        std::optional<QByteArray> data;
        // The picture's size in pixels as its header gives it; empty when the bytes hold no
        // image the decoder knows.
        QSize size;
    };

    explicit MarkdownImageFiles(qsizetype fileLimit = defaultFileLimit,
                                qsizetype documentLimit = defaultDocumentLimit);

    [[nodiscard]] Image image(const FileURL &file);

private:
    [[nodiscard]] std::optional<QByteArray> read(const FileURL &file);

    const qsizetype m_fileLimit;
    const qsizetype m_documentLimit;
    qsizetype m_used = 0;
    QHash<QString, Image> m_images;
};

} // namespace Bifold
