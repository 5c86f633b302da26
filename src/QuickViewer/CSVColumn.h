#pragma once

#include <QString>

namespace Bifold {

// One column of a previewed CSV table.
struct CSVColumn
{
    // The column's index, counted from 0.
    int id = 0;
    // The header record's field for this column; empty when the header has fewer fields.
    QString title;
    // The initial width in device-independent pixels, from 88 to 432.
    double width = 0;

    friend bool operator==(const CSVColumn &, const CSVColumn &) = default;
};

} // namespace Bifold
