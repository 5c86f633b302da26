#include "SqlStatement.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <string>
#include <type_traits>

namespace Bifold {

SQLite::Statement SqlStatement::prepare(const SQLite::Database &connection) const
{
    SQLite::Statement statement(connection, sql.toStdString());
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const int parameter = static_cast<int>(index) + 1;
        std::visit(
            [&](const auto &value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, SqlNull>)
                    statement.bind(parameter);
                else if constexpr (std::is_same_v<Value, std::int64_t>)
                    statement.bind(parameter, value);
                else
                    // Text is bound as its lossless encoding, so a path whose name is not
                    // valid UTF-8 is stored with its exact bytes and reads back unchanged.
                    statement.bind(parameter, encodeFileName(value).toStdString());
            },
            arguments[index]);
    }
    return statement;
}

int SqlStatement::execute(SQLite::Database &connection) const
{
    SQLite::Statement statement = prepare(connection);
    // exec() refuses statements that return rows; stepping runs any statement to its end.
    while (statement.executeStep()) {
    }
    return connection.getChanges();
}

} // namespace Bifold
