#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/MarkdownBlock.h"

#include <QCoroTask>
#include <QList>

#include <stop_token>

namespace Bifold {

// What the Markdown viewer shows of one file: the blocks of its first MiB, and whether the
// file went on beyond it.
struct MarkdownQuickViewerContents
{
    QList<MarkdownBlock> blocks;
    bool isTruncated = false;
};

namespace MarkdownQuickViewerReading {

// Reads the start of a Markdown file as the text viewer does and builds its blocks, relative
// images resolving against the file's folder, all on the shared worker pool; the awaiting
// coroutine resumes on its own thread. Throws the reader's DiskActionError ("This file is not
// text.", the system's description), and OperationCancelled once stop is requested.
[[nodiscard]] QCoro::Task<MarkdownQuickViewerContents> contents(FileURL url, std::stop_token stop);

} // namespace MarkdownQuickViewerReading

} // namespace Bifold
