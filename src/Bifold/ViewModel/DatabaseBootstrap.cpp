/*
 * Opens the database, migrates it and puts it into the dependency container, once per process.
 * prepareBifold drives the work: it calls bootstrapDatabase on the current container and turns
 * whatever that throws into a line of text for its caller. The container's context decides between
 * the user's file and a temporary database.
 */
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

// The failure in one line, naming the user's database file where it is the one in use.
QString startFailure(Dependencies::Context context, const QString &reason)
{
    QString line = u"the database"_s;
    if (context == Dependencies::Context::live && !dataFolder().isEmpty())
        line += u' ' + dataFolder() + u'/' + databaseFileName.toString();
    line += u" could not be opened: "_s + reason;
    // An exception text may span several lines; the message must stay on one.
    line.replace(u'\n', u' ');
    return line;
}

} // namespace

void bootstrapDatabase(Dependencies &dependencies)
{
    std::shared_ptr<DatabasePool> database = openDefaultDatabase(dependencies.context);
    DatabaseMigrator migrator;
    registerFavoriteFoldersMigration(migrator);
    registerQuickActionsMigration(migrator);
    // Migrating through the local pointer means that a failed step throws before the container is
    // touched, so no database with an outdated schema gets installed.
    migrator.migrate(*database);
    dependencies.defaultDatabase = std::move(database);
}

std::optional<QString> prepareBifold()
{
    static std::once_flag prepared;
    static std::optional<QString> failure;
    // The exceptions are caught inside the lambda because one that escaped call_once would leave
    // the flag unset, and the next call would run the setup again.
    std::call_once(prepared, [] {
        Dependencies &dependencies = Dependencies::current();
        try {
            bootstrapDatabase(dependencies);
        } catch (const std::exception &error) {
            failure = startFailure(dependencies.context, QString::fromUtf8(error.what()));
        } catch (...) {
            failure = startFailure(dependencies.context, u"unknown error"_s);
        }
    });
    return failure;
}

} // namespace Bifold
