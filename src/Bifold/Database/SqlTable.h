#pragma once

#include "Bifold/Database/SqlExpression.h"

#include <QStringView>

#include <span>

namespace Bifold {

// A declared table: its name and its columns in table order. Records declare theirs as
// constants; the statements of the query builder are assembled from them.
struct SqlTable
{
    QStringView name;
    std::span<const SqlColumn> columns;

    [[nodiscard]] QString quotedName() const { return quotedSqlIdentifier(name); }
};

} // namespace Bifold
