#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Bifold {

struct Dependencies;

// The name of the program's database file, which lies directly in the user's data folder
// ($XDG_DATA_HOME, normally ~/.local/share).
inline constexpr QStringView databaseFileName = u"bifold.db";

// Opens the program's database and brings its schema up to date, then installs it as the
// container's default database. In the live context the database is the file above (the data
// folder is created when missing); in the preview and test contexts it is a fresh temporary
// file, so they never touch the user's file. Applies the migrations "Create 'favoriteFolders'
// table" and "Create 'quickActions' table", in this order, where the file does not record them.
// Throws the error of the step that failed and then leaves the default database unset. Main
// thread, before any model uses the database.
void bootstrapDatabase(Dependencies &dependencies);

// Prepares the dependency container in force once per process, before any window or model
// exists. Gives the failure as one line naming the database file and the reason ("the database
// PATH could not be opened: REASON"), the same on every call; the file is left as it is. The
// program does not run without its database: the entry reports the failure and makes no window.
[[nodiscard]] std::optional<QString> prepareBifold();

} // namespace Bifold
