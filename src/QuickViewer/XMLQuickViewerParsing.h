#pragma once

#include "QuickViewer/XMLPreviewDocument.h"

#include <QCoroTask>
#include <QString>

#include <stop_token>

namespace Bifold::XMLQuickViewerParsing {

// The preview tree of the XML viewer's text, built on the shared worker pool; the awaiting
// coroutine resumes on its own thread. When the text does not parse and escaping its bare
// ampersands changes it, the escaped text is parsed once more and the document says so.
// `isTruncated` says that the text is the file's first MiB: a text that is well-formed up to the
// cut then gives the tree read so far.
//
// Throws QuickViewerReadError with the message to show (the first attempt's when the repair
// changes nothing, else the second's; "This file is empty." when no node results), and
// OperationCancelled when stop was requested before the parse.
[[nodiscard]] QCoro::Task<XMLPreviewDocument> document(QString text, bool isTruncated,
                                                       std::stop_token stop);

} // namespace Bifold::XMLQuickViewerParsing
