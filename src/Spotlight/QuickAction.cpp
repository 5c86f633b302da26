/*
 * Maps launcher actions to and from rows of their table and builds the query that finds them.
 * Values are read and written by position, so the column list, both decoders and the insert values
 * must keep the same order. Saving goes through a draft, whose insert is turned into an upsert.
 * Matching escapes the typed text into a LIKE pattern and admits known kinds only.
 */
#include "QuickAction.h"

#include "Bifold/Database/DatabaseMigrator.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// NULL and unknown text both return nothing, but only unknown text is reported to the decoder as
// corruption.
std::optional<QuickActionKind> decodeKind(RowDecoder &row)
{
    const std::optional<QString> text = row.optionalText();
    if (!text)
        return std::nullopt;
    const std::optional<QuickActionKind> kind = quickActionKind(*text);
    if (!kind)
        row.failCorrupted(u"unknown kind \"%1\""_s.arg(*text));
    return kind;
}

SqlValue kindValue(const std::optional<QuickActionKind> &kind)
{
    return kind ? sqlValue(rawValue(*kind)) : SqlValue(SqlNull{});
}

} // namespace

QuickAction QuickAction::decode(RowDecoder &row)
{
    QuickAction action;
    action.id = row.uuid();
    action.title = row.text();
    action.kind = decodeKind(row);
    action.symbol = row.text();
    action.payload = row.text();
    action.position = row.int64();
    return action;
}

QuickAction::Draft::Draft(QString title, QString symbol, QString payload, std::int64_t position,
                          std::optional<QUuid> id, std::optional<QuickActionKind> kind)
    : id(id)
    , title(std::move(title))
    , kind(kind)
    , symbol(std::move(symbol))
    , payload(std::move(payload))
    , position(position)
{}

QuickAction::Draft::Draft(const QuickAction &action)
    : Draft(action.title, action.symbol, action.payload, action.position, action.id, action.kind)
{}

QuickAction::Draft QuickAction::Draft::decode(RowDecoder &row)
{
    // The constructor takes its arguments in another order than the table's columns. Reading into
    // locals first keeps the reads in column order; calls placed inside the braces below would run
    // in argument order.
    const std::optional<QUuid> id = row.optionalUuid();
    QString title = row.text();
    const std::optional<QuickActionKind> kind = decodeKind(row);
    QString symbol = row.text();
    QString payload = row.text();
    const std::int64_t position = row.int64();
    return {std::move(title), std::move(symbol), std::move(payload), position, id, kind};
}

InsertQuery QuickAction::Draft::insert() const
{
    return {table,
            {sqlValue(id), sqlValue(title), kindValue(kind), sqlValue(symbol), sqlValue(payload),
             sqlValue(position)}};
}

void QuickAction::save(const QUuid &id, const QString &title, QuickActionKind kind,
                       const QString &symbol, const QString &payload, std::int64_t position,
                       SQLite::Database &db)
{
    const Draft draft(title, symbol, payload, position, id, kind);
    draft.insert()
        .upserting(Columns::id, {Columns::title, Columns::kind, Columns::symbol, Columns::payload,
                                 Columns::position})
        .execute(db);
}

QString QuickAction::escapedLike(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    // The text 50%_a becomes 50\%\_a. The backslash is escaped too, since it is the escape
    // character that matching passes to LIKE.
    for (const QChar character : text) {
        if (character == u'\\' || character == u'%' || character == u'_')
            escaped += u'\\';
        escaped += character;
    }
    return escaped;
}

SqlExpression QuickAction::knownKinds(const SqlExpression &column)
{
    QList<SqlValue> kinds;
    // A row whose kind is unknown to this program fails the IN test, so it drops out of the
    // results before decoding could reject it.
    for (const QuickActionKind kind : allQuickActionKinds)
        kinds.append(rawValue(kind));
    return column.in(kinds);
}

SelectQuery<QuickAction> QuickAction::matching(const QString &text)
{
    const QString pattern = escapedLike(text);
    const SqlExpression title = SqlExpression(Columns::title).collating(SqlCollation::nocase);
    SqlExpression condition = knownKinds(Columns::kind);
    // Escaping only adds characters, so the pattern is empty exactly when the text is.
    if (pattern.isEmpty())
        return SelectQuery<QuickAction>().filter(condition).order({Columns::position.ascending()});
    condition = condition && title.like(u'%' + pattern + u'%', u'\\');
    // LIKE yields 1 or 0, so descending puts prefix matches first: for "no", "Notes" precedes
    // "Agenda notes". Position decides between titles that differ only in ASCII case.
    return SelectQuery<QuickAction>().filter(condition).order({
        title.like(pattern + u'%', u'\\').descending(),
        title.ascending(),
        Columns::position.ascending(),
    });
}

// A draft without an id inserts NULL, which NOT NULL ON CONFLICT REPLACE swaps for the default;
// the inserting connection therefore needs an SQL function uuid().
void registerQuickActionsMigration(DatabaseMigrator &migrator)
{
    // The schema is part of the file's format: this text is what every existing file holds.
    static constexpr const char *statement =
        "CREATE TABLE \"quickActions\" (\n"
        "  \"id\" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),\n"
        "  \"title\" TEXT NOT NULL,\n"
        "  \"kind\" TEXT,\n"
        "  \"symbol\" TEXT NOT NULL,\n"
        "  \"payload\" TEXT NOT NULL,\n"
        "  \"position\" INTEGER NOT NULL\n"
        ") STRICT";
    // The statement is static, so the lambda can use it without a capture, even after this
    // function has returned.
    migrator.registerMigration(u"Create 'quickActions' table"_s,
                               [](SQLite::Database &connection) { connection.exec(statement); });
}

} // namespace Bifold
