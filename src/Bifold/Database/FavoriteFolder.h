#pragma once

#include "Bifold/Database/InsertQuery.h"
#include "Bifold/Database/RowDecoder.h"
#include "Bifold/Database/SelectQuery.h"
#include "Bifold/Database/SqlTable.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>

namespace Bifold {

class DatabaseMigrator;

// A stored favorite folder: one row of the table "favoriteFolders". Made by decoding rows;
// identified by id. Positions order the favorites bar (smaller first) and need not be
// consecutive or unique.
struct FavoriteFolder
{
    QUuid id;
    QString path;
    std::int64_t position = 0;

    struct Columns
    {
        static constexpr SqlColumn id{u"id"};
        static constexpr SqlColumn path{u"path"};
        static constexpr SqlColumn position{u"position"};
        static constexpr std::array all{id, path, position};
    };

    static constexpr QStringView tableName = u"favoriteFolders";
    static constexpr SqlTable table{tableName, Columns::all};

    // Reads the columns id, path, position in this order. A NULL, or an id that is not UUID
    // text, fails with RowDecodingError.
    [[nodiscard]] static FavoriteFolder decode(RowDecoder &row);

    // Every row, in no particular order; add .order() or .filter() as needed.
    [[nodiscard]] static SelectQuery<FavoriteFolder> all() { return {}; }

    // The insert form. An absent id lets the database choose one.
    struct Draft
    {
        std::optional<QUuid> id;
        QString path;
        std::int64_t position = 0;

        Draft(std::optional<QUuid> id, QString path, std::int64_t position);
        explicit Draft(const FavoriteFolder &folder);

        // A NULL id reads as an absent one.
        [[nodiscard]] static Draft decode(RowDecoder &row);

        // Writes all three columns, NULL for an absent id.
        [[nodiscard]] InsertQuery insert() const;
    };
};

// Registers "Create 'favoriteFolders' table", which creates the table above.
void registerFavoriteFoldersMigration(DatabaseMigrator &migrator);

} // namespace Bifold
