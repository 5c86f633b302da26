#pragma once

#include "Bifold/Database/InsertQuery.h"
#include "Bifold/Database/RowDecoder.h"
#include "Bifold/Database/SelectQuery.h"
#include "Bifold/Database/SqlTable.h"
#include "Spotlight/QuickActionKind.h"

#include <QString>
#include <QUuid>

#include <SQLiteCpp/Database.h>

#include <array>
#include <cstdint>
#include <optional>

namespace Bifold {

class DatabaseMigrator;

// A launcher entry: one row of the table "quickActions". Identified by id; the title is what
// the launcher matches, the symbol the system image name drawn beside it, and the payload the
// action's argument (a built-in folder id or a path for openFolder, a command name for run).
struct QuickAction
{
    QUuid id;
    QString title;
    std::optional<QuickActionKind> kind;
    QString symbol;
    QString payload;
    std::int64_t position = 0;

    struct Columns
    {
        static constexpr SqlColumn id{u"id"};
        static constexpr SqlColumn title{u"title"};
        static constexpr SqlColumn kind{u"kind"};
        static constexpr SqlColumn symbol{u"symbol"};
        static constexpr SqlColumn payload{u"payload"};
        static constexpr SqlColumn position{u"position"};
        static constexpr std::array all{id, title, kind, symbol, payload, position};
    };

    static constexpr QStringView tableName = u"quickActions";
    static constexpr SqlTable table{tableName, Columns::all};

    // Reads the six columns in table order. A NULL in a required column, an id that is not
    // UUID text or a kind that is none of the raw values fails with RowDecodingError.
    [[nodiscard]] static QuickAction decode(RowDecoder &row);

    // Inserts the action, or overwrites every column but "id" of the row with that id. Runs
    // one statement on the caller's connection, inside the caller's write transaction, and
    // throws its SQLite::Exception.
    static void save(const QUuid &id, const QString &title, QuickActionKind kind,
                     const QString &symbol, const QString &payload, std::int64_t position,
                     SQLite::Database &db);

    // The launcher's query for the typed text, as typed: the actions of a known kind whose
    // title contains the text (ASCII letters in either case; "%", "_" and "\" stand for
    // themselves), titles that begin with it first, then by title ignoring ASCII case, then by
    // position. An empty text selects every action of a known kind by position.
    [[nodiscard]] static SelectQuery<QuickAction> matching(const QString &text);

    // The insert form. An absent id lets the database choose one.
    struct Draft
    {
        std::optional<QUuid> id;
        QString title;
        std::optional<QuickActionKind> kind;
        QString symbol;
        QString payload;
        std::int64_t position = 0;

        Draft(QString title, QString symbol, QString payload, std::int64_t position,
              std::optional<QUuid> id = std::nullopt,
              std::optional<QuickActionKind> kind = std::nullopt);
        explicit Draft(const QuickAction &action);

        // A NULL id reads as an absent one.
        [[nodiscard]] static Draft decode(RowDecoder &row);

        // Writes all six columns, NULL for an absent id or kind.
        [[nodiscard]] InsertQuery insert() const;
    };

private:
    // The text with a backslash put before every backslash, percent sign and underscore.
    [[nodiscard]] static QString escapedLike(QStringView text);
    // column IN (the three raw values, bound).
    [[nodiscard]] static SqlExpression knownKinds(const SqlExpression &column);
};

// Registers "Create 'quickActions' table", which creates the table above. Registered after
// the favorite folders' migration.
void registerQuickActionsMigration(DatabaseMigrator &migrator);

} // namespace Bifold
