#pragma once

#include "QuickViewer/XMLNode.h"

#include <vector>

namespace Bifold {

// What the XML viewer shows of one file.
struct XMLPreviewDocument
{
    // The top-level nodes in document order: the root element and the comments outside it.
    std::vector<XMLNode> roots;
    // The text was only the file's first MiB.
    bool isTruncated = false;
    // The tree comes from the text with its bare ampersands escaped.
    bool didRepairEntities = false;

    friend bool operator==(const XMLPreviewDocument &, const XMLPreviewDocument &) = default;
};

} // namespace Bifold
