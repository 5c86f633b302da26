#pragma once

#include "QuickViewer/CSVQuickViewerContents.h"

#include <QString>

namespace Bifold::CSVQuickViewerParsing {

// Reads a comma-, semicolon- or tab-separated text as a table. The delimiter is the most
// frequent of the three outside quotes on the first record (a comma wins whenever there is
// one; semicolons win a tie with tabs). Fields are quoted as RFC 4180 writes them; CR, LF and
// CR LF end records; ragged records, stray quotes and a quote left open at the end are taken as
// they come. Line breaks inside a field become one space. When isTruncated is set the text is
// the first part of a longer file, so its last record is dropped (it may be cut), unless it is
// the only one. Never fails; a pure function that may run on any thread.
[[nodiscard]] CSVQuickViewerContents contents(const QString &text, bool isTruncated);

} // namespace Bifold::CSVQuickViewerParsing
