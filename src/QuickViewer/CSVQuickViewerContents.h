#pragma once

#include "QuickViewer/CSVColumn.h"
#include "QuickViewer/CSVRow.h"

#include <QList>

namespace Bifold {

// A CSV text read as a table: the first record gives the columns, every further one a row.
struct CSVQuickViewerContents
{
    QList<CSVColumn> columns;
    QList<CSVRow> rows;
    // The text was only the first part of its file.
    bool isTruncated = false;

    friend bool operator==(const CSVQuickViewerContents &,
                           const CSVQuickViewerContents &) = default;
};

} // namespace Bifold
