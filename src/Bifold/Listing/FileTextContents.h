#pragma once

#include <QString>

namespace Bifold {

// How a file is read for the text sheet.
enum class FileTextMode { view, edit };

// Text read from a file; isTruncated when only a leading part was read.
struct FileTextContents
{
    QString text;
    bool isTruncated = false;

    friend bool operator==(const FileTextContents &, const FileTextContents &) = default;
};

} // namespace Bifold
