#include "DatabaseBootstrap.h"

#include "Bifold/Database/DatabaseMigrator.h"
#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/FavoriteFolder.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Spotlight/QuickAction.h"

#include <QDir>
#include <QStandardPaths>

#include <exception>
#include <mutex>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

std::shared_ptr<DatabasePool> openDefaultDatabase(Dependencies::Context context)
{
    if (context != Dependencies::Context::live)
        return DatabasePool::openTemporary();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        throw std::runtime_error("the user's data folder is unknown");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the data folder " + folder.toStdString() +
                                 " could not be created");
    return DatabasePool::open(folder + u'/' + databaseFileName.toString());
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
        try {
            bootstrapDatabase(Dependencies::current());
        } catch (const std::exception &error) {
            qFatal("%s", error.what());
        } catch (...) {
            qFatal("unknown error while opening the database");
        }
    });
}

} // namespace Bifold
