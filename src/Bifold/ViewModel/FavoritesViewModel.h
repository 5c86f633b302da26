#pragma once

#include "Bifold/Database/FavoriteFolder.h"
#include "Bifold/Database/ObservedQuery.h"
#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/BuiltInFolder.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/ViewModel/FavoriteButton.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Bifold {

class DatabasePool;

// The model behind a window's favorites bar and star menu. It builds the chips (the built-in
// folders first, then the stored favorites), adds, removes and renames stored favorites, and
// keeps the launcher's quick actions in step with them: every favorite has an openFolder quick
// action with the favorite's own id.
//
// Two URLs denote the same folder when their path forms share a string; the forms are the
// canonical path and the canonical path with symbolic links resolved, read afresh from the
// disk on every test. Every write is one synchronous transaction on the main thread: it lands
// completely or not at all, and a failure goes to the issue reporter (a cancellation is
// dropped). Main thread.
class FavoritesViewModel final : public QObject
{
    Q_OBJECT

public:
    // Supplies the id of each new favorite.
    using UuidGenerator = std::function<QUuid()>;

    // Starts observing the stored favorites (empty until the first fetch arrives) and reads the
    // built-in folders once from the disk client. Writes nothing.
    explicit FavoritesViewModel(
        std::shared_ptr<DatabasePool> database = Dependencies::current().defaultDatabase,
        const DiskClient &diskClient = Dependencies::current().diskClient,
        UuidGenerator uuid = &QUuid::createUuid, QObject *parent = nullptr);
    ~FavoritesViewModel() override;

    FavoritesViewModel(const FavoritesViewModel &) = delete;
    FavoritesViewModel &operator=(const FavoritesViewModel &) = delete;

    // Read once at construction; they do not change afterwards.
    [[nodiscard]] const QList<BuiltInFolder> &builtIns() const noexcept { return m_builtIns; }
    // Every stored favorite by position, as last fetched; refreshed after every committed write
    // to the favorites, whichever window made it.
    [[nodiscard]] const QList<FavoriteFolder> &userFavorites() const noexcept;

    // The chips for a panel that shows currentDirectory (none when it shows no folder), in a
    // window whose panels show openDirectories. A favorite that denotes a built-in folder gives
    // a second chip, and a favorite whose folder is gone still gives its chip.
    [[nodiscard]] QList<FavoriteButton> buttons(const std::optional<FileURL> &currentDirectory,
                                                const QList<FileURL> &openDirectories) const;

    [[nodiscard]] bool matchesBuiltIn(const FileURL &url) const;
    // Against the favorites as userFavorites() holds them now.
    [[nodiscard]] bool matchesUser(const FileURL &url) const;

    // Stores the folder, by its path with symbolic links resolved, after every other favorite.
    // Nothing happens for no URL, a built-in folder or a folder already stored.
    void addButtonTapped(const std::optional<FileURL> &url);
    // Deletes every stored favorite that denotes the folder, with its quick action. The other
    // favorites keep their positions.
    void removeButtonTapped(const std::optional<FileURL> &url);
    // Carries the rename of oldURL to newName into the stored paths at or below it, and into
    // the title and payload of their quick actions.
    void renameStoredPaths(const FileURL &oldURL, const QString &newName);
    // Rewrites the fixed quick actions (built-in folders, "Favorites", "Open in Terminal",
    // "Disk Space") and one per favorite after them in bar order, and deletes the folder
    // actions that belong to nothing.
    void task();

Q_SIGNALS:
    void userFavoritesChanged();

private:
    // Saves the fixed quick actions; returns the first position after them.
    static std::int64_t saveFixedQuickActions(const QList<BuiltInFolder> &folders,
                                              SQLite::Database &db);
    [[nodiscard]] static std::optional<QString> systemImage(QStringView builtInID);

    std::shared_ptr<DatabasePool> m_database;
    UuidGenerator m_uuid;
    QList<BuiltInFolder> m_builtIns;
    ObservedQuery<FavoriteFolder> *m_userFavorites = nullptr;
};

} // namespace Bifold
