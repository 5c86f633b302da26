#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/MarkdownBlock.h"

#include <QList>
#include <QString>

#include <stop_token>

namespace Bifold::MarkdownDocument {

// The display blocks of a Markdown text, in document order. baseURL is the folder of the file
// the text came from: relative image addresses resolve against it. Local images are read while
// the blocks are built, each file once, only regular files, at most 64 MiB per file and 256 MiB
// for the whole document; an image that is not read keeps its alt text. Remote images are
// never fetched. Blocks; throws OperationCancelled once stop is requested, and
// QuickViewerReadError when the parser fails.
[[nodiscard]] QList<MarkdownBlock> blocks(const QString &markdown, const FileURL &baseURL,
                                          const std::stop_token &stop);

} // namespace Bifold::MarkdownDocument
