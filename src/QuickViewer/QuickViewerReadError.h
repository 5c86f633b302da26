#pragma once

#include "Bifold/Support/DiskErrors.h"

#include <QString>

namespace Bifold {

// The quick viewer's own refusal of a file, a message shown to the user word for word. It is a
// DiskActionError, so whatever shows a disk error's description shows this message unchanged.
class QuickViewerReadError : public DiskActionError
{
public:
    using DiskActionError::DiskActionError;
};

} // namespace Bifold
