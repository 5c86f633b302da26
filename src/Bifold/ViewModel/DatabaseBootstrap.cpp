#include "DatabaseBootstrap.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Spotlight/QuickAction.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

std::shared_ptr<DatabasePool> openDefaultDatabase(Dependencies::Context context)
{
    if (context != Dependencies::Context::live)
        return DatabasePool::openTemporary();
    const QString folder = dataFolder();
    if (folder.isEmpty())
        throw std::runtime_error("the user's data folder is unknown");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the data folder " + folder.toStdString() +
                                 " could not be created");
    return DatabasePool::open(folder + u'/' + databaseFileName.toString());
}

// Ends the process with one line on the standard error output, naming the user's database file
// where it is the one in use. The exit is immediate: the program has no state worth saving yet,
// and nothing may be written to a file that could not be opened.
[[noreturn]] void failToStart(Dependencies::Context context, const std::string &reason)
{
    std::string line = "bifold: the database";
    if (context == Dependencies::Context::live && !dataFolder().isEmpty())
        line += ' ' + (dataFolder() + u'/' + databaseFileName.toString()).toStdString();
    line += " could not be opened: " + reason;
    std::ranges::replace(line, '\n', ' ');
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void bootstrapDatabase(Dependencies &dependencies)
{
    std::shared_ptr<DatabasePool> database = openDefaultDatabase(dependencies.context);
    DatabaseMigrator migrator;
    registerFavoriteFoldersMigration(migrator);
    registerQuickActionsMigration(migrator);
    migrator.migrate(*database);
    dependencies.defaultDatabase = std::move(database);
}

void prepareBifold()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Dependencies &dependencies = Dependencies::current();
        try {
            bootstrapDatabase(dependencies);
        } catch (const std::exception &error) {
            failToStart(dependencies.context, error.what());
        } catch (...) {
            failToStart(dependencies.context, "unknown error");
        }
    });
}

} // namespace Bifold
