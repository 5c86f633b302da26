#pragma once

#include <QList>
#include <QString>

namespace Bifold {

// One data record of a previewed CSV table.
struct CSVRow
{
    // The row's index among the data records (the header is not counted), from 0.
    int id = 0;
    // The record's fields on one line each. A row has as many cells as its record had fields:
    // it is not padded to the number of columns.
    QList<QString> cells;

    friend bool operator==(const CSVRow &, const CSVRow &) = default;
};

} // namespace Bifold
