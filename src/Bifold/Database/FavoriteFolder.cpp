/*
 * Converts between rows of the favorites table and values, and registers the migration that
 * creates the table. Decoding goes by position, so the reads here, the column list in the header
 * and the values of an insert must keep one order: id, path, position.
 */
#include "FavoriteFolder.h"

#include "Bifold/Database/DatabaseMigrator.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

FavoriteFolder FavoriteFolder::decode(RowDecoder &row)
{
    FavoriteFolder folder;
    folder.id = row.uuid();
    folder.path = row.text();
    folder.position = row.int64();
    return folder;
}

FavoriteFolder::Draft::Draft(std::optional<QUuid> id, QString path, std::int64_t position)
    : id(id)
    , path(std::move(path))
    , position(position)
{}

FavoriteFolder::Draft::Draft(const FavoriteFolder &folder)
    : Draft(folder.id, folder.path, folder.position)
{}

FavoriteFolder::Draft FavoriteFolder::Draft::decode(RowDecoder &row)
{
    // Read in separate statements because each call takes the next column, so the order of the
    // calls decides which value goes where.
    std::optional<QUuid> id = row.optionalUuid();
    QString path = row.text();
    const std::int64_t position = row.int64();
    return {id, std::move(path), position};
}

InsertQuery FavoriteFolder::Draft::insert() const
{
    // An absent id is bound as NULL, which the column's ON CONFLICT REPLACE swaps for its default,
    // uuid().
    return {table, {sqlValue(id), sqlValue(path), sqlValue(position)}};
}

void registerFavoriteFoldersMigration(DatabaseMigrator &migrator)
{
    // The schema is part of the file's format: this text is what every existing file holds.
    static constexpr const char *statement =
        "CREATE TABLE \"favoriteFolders\" (\n"
        "  \"id\" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),\n"
        "  \"path\" TEXT NOT NULL,\n"
        "  \"position\" INTEGER NOT NULL\n"
        ") STRICT";
    migrator.registerMigration(u"Create 'favoriteFolders' table"_s,
                               [](SQLite::Database &connection) { connection.exec(statement); });
}

} // namespace Bifold
