/*
 * Keeps the user's favorite folders in the database and builds the buttons shown for them and for
 * the built-in folders. Adding, removing and renaming each change the favorite row and its quick
 * action in one transaction; the two share one id. The list that buttons() reads comes from an
 * observed query, so a write shows up there through that query, not through the method that made
 * it. Folders are compared by PathForms, with links resolved. task() rewrites the quick actions
 * from the stored favorites and sets their positions anew.
 */
#include "FavoritesViewModel.h"

#include "Bifold/Database/DatabasePool.h"
#include "Bifold/Database/DeleteQuery.h"
#include "Bifold/Database/UpdateQuery.h"
#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/IssueReporter.h"
#include "Spotlight/QuickAction.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// The ids of the fixed quick actions. They are stored in every database as the rows' ids, so
// each start rewrites the same rows instead of adding new ones: never change them.
const QHash<QString, QUuid> &fixedQuickActionIDs()
{
    static const QHash<QString, QUuid> ids{
        {u"home"_s, QUuid(u"8B1C0E2A-6F4D-4A1B-9C30-000000000001")},
        {u"documents"_s, QUuid(u"8B1C0E2A-6F4D-4A1B-9C30-000000000002")},
        {u"downloads"_s, QUuid(u"8B1C0E2A-6F4D-4A1B-9C30-000000000003")},
        {u"desktop"_s, QUuid(u"8B1C0E2A-6F4D-4A1B-9C30-000000000004")},
    };
    return ids;
}

// task() need not list these three among the ids it keeps: they are saved with the kinds
// showFavorites and run, while its delete touches only openFolder rows.
const QUuid favoritesQuickActionID(u"8B1C0E2A-6F4D-4A1B-9C30-000000000005");
const QUuid openInTerminalQuickActionID(u"8B1C0E2A-6F4D-4A1B-9C30-000000000006");
const QUuid diskSpaceQuickActionID(u"8B1C0E2A-6F4D-4A1B-9C30-000000000007");

const QString folderSymbol = u"folder"_s;

// The two strings by which a URL is compared with another: its canonical path, and the
// canonical path with its symbolic links resolved. Reads the disk.
struct PathForms
{
    QString canonical;
    QString resolved;

    // Both strings are worked out here, once, so code that compares one folder with many should
    // build its forms before the loop and reuse them.
    explicit PathForms(const FileURL &url)
        : canonical(url.canonicalPath())
        , resolved(PanelListing::resolvingSymlinks(url).canonicalPath())
    {}

    // One equal pair is enough. If /a/link leads to /b, the link's resolved form equals the
    // canonical form of /b, so the two match although their canonical forms differ.
    [[nodiscard]] bool denotesSameFolder(const PathForms &other) const
    {
        return canonical == other.canonical || canonical == other.resolved ||
               resolved == other.canonical || resolved == other.resolved;
    }
};

[[nodiscard]] bool denotesSameFolder(const FileURL &url, const PathForms &forms)
{
    return PathForms(url).denotesSameFolder(forms);
}

[[nodiscard]] bool denotesAnyBuiltIn(const QList<BuiltInFolder> &folders, const PathForms &forms)
{
    return std::ranges::any_of(
        folders, [&](const BuiltInFolder &folder) { return denotesSameFolder(folder.url, forms); });
}

[[nodiscard]] bool denotesAnyFavorite(const QList<FavoriteFolder> &favorites,
                                      const PathForms &forms)
{
    return std::ranges::any_of(favorites, [&](const FavoriteFolder &favorite) {
        return denotesSameFolder(FileURL::fromPath(favorite.path), forms);
    });
}

// The label of a stored path: its last component, or the whole path when that is empty.
[[nodiscard]] QString displayTitle(const QString &path)
{
    QString component = FileURL::fromPath(path).lastPathComponent();
    return component.isEmpty() ? path : component;
}

// Positions come from the database, which anyone may have edited, so the next one may not
// exist. A wrapped value would put a new favorite first instead of last; failing the write
// keeps the stored order intact.
[[nodiscard]] std::int64_t checkedSum(std::int64_t first, std::int64_t second)
{
    // The builtin reports overflow instead of letting signed arithmetic run into undefined
    // behavior: 9223372036854775807 + 1 throws, and inside a write the throw ends the transaction.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(first, second, &sum))
        throw std::overflow_error("the favorite's position " + std::to_string(first) + " + " +
                                  std::to_string(second) + " is out of range");
    return sum;
}

// Runs body in one write transaction. A failure rolls everything back and is reported;
// a cancellation is no failure.
template <typename Body> void writeReporting(DatabasePool &database, Body &&body)
{
    // The catch takes anything thrown, including what body throws itself, such as the overflow
    // from checkedSum. Nothing is passed on, so a caller returns normally whether or not the write
    // succeeded.
    try {
        database.write(std::forward<Body>(body));
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

// The payload is the folder's path here, whereas saveFixedQuickActions stores a built-in folder's
// id in the same place under the same kind.
void saveFolderQuickAction(const QUuid &id, const QString &path, std::int64_t position,
                           SQLite::Database &db)
{
    QuickAction::save(id, displayTitle(path), QuickActionKind::openFolder, folderSymbol, path,
                      position, db);
}

} // namespace

FavoritesViewModel::FavoritesViewModel(std::shared_ptr<DatabasePool> database,
                                       const DiskClient &diskClient, UuidGenerator uuid,
                                       QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_uuid(std::move(uuid))
{
    Q_ASSERT_X(m_database != nullptr, "FavoritesViewModel",
               "the database is installed before any window exists");
    m_userFavorites = new ObservedQuery<FavoriteFolder>(
        m_database, FavoriteFolder::all().order({FavoriteFolder::Columns::position.ascending()}),
        this);
    connect(m_userFavorites, &ObservedQueryBase::rowsChanged, this,
            &FavoritesViewModel::userFavoritesChanged);
    // The built-in folders are read once here; buttons(), the matching and the quick actions all
    // work from this list.
    m_builtIns = diskClient.builtInFolders();
}

FavoritesViewModel::~FavoritesViewModel() = default;

const QList<FavoriteFolder> &FavoritesViewModel::userFavorites() const noexcept
{
    return m_userFavorites->rows();
}

QList<FavoriteButton> FavoritesViewModel::buttons(const std::optional<FileURL> &currentDirectory,
                                                  const QList<FileURL> &openDirectories) const
{
    // The forms of the panels' folders are computed ahead of the loops, since each takes disk
    // access and every button is compared with them.
    const std::optional<PathForms> current =
        currentDirectory ? std::optional(PathForms(*currentDirectory)) : std::nullopt;
    QList<PathForms> open;
    open.reserve(openDirectories.size());
    for (const FileURL &directory : openDirectories)
        open.append(PathForms(directory));

    QList<FavoriteButton> buttons;
    const auto append = [&](QString id, QString title, std::optional<QString> image, FileURL url,
                            bool canRemove) {
        // Taken before url is moved into the button below.
        const PathForms forms(url);
        buttons.append({
            .id = std::move(id),
            .title = std::move(title),
            .systemImage = std::move(image),
            .showsTitle = true,
            .url = std::move(url),
            .isCurrent = current && current->denotesSameFolder(forms),
            .isOpenInPanel = std::ranges::any_of(
                open, [&](const PathForms &other) { return other.denotesSameFolder(forms); }),
            .canRemove = canRemove,
        });
    };
    // Built-in folders come first in the client's order, then favorites by stored position, since
    // the observed query sorts by it.
    for (const BuiltInFolder &folder : m_builtIns)
        append(folder.id, folder.title, systemImage(folder.id), folder.url, false);
    for (const FavoriteFolder &favorite : userFavorites()) {
        append(favorite.id.toString(QUuid::WithoutBraces).toUpper(), displayTitle(favorite.path),
               folderSymbol, FileURL::fromPath(favorite.path), true);
    }
    return buttons;
}

bool FavoritesViewModel::matchesBuiltIn(const FileURL &url) const
{
    return denotesAnyBuiltIn(m_builtIns, PathForms(url));
}

bool FavoritesViewModel::matchesUser(const FileURL &url) const
{
    return denotesAnyFavorite(userFavorites(), PathForms(url));
}

void FavoritesViewModel::addButtonTapped(const std::optional<FileURL> &url)
{
    // Turns away a missing folder and one already listed without starting a write transaction.
    if (!url || matchesBuiltIn(*url) || matchesUser(*url))
        return;
    // A favorite is stored by its target, so that it survives the link and is found by it.
    const QString path = PanelListing::resolvingSymlinks(*url).canonicalPath();
    // The same id goes to the favorite and to its quick action; removal and renaming find the
    // action by the favorite's id.
    const QUuid id = m_uuid();
    const auto builtInCount = static_cast<std::int64_t>(m_builtIns.size());

    writeReporting(*m_database, [&](SQLite::Database &db) {
        // The observed rows may lag behind another window's write; the stored ones decide.
        const QList<FavoriteFolder> favorites = FavoriteFolder::all().fetchAll(db);
        const PathForms forms(*url);
        if (denotesAnyFavorite(favorites, forms) || denotesAnyBuiltIn(m_builtIns, forms))
            return;
        std::int64_t position = 0;
        if (!favorites.isEmpty()) {
            // The highest position counts, not the number of rows: after removals leave positions
            // 0 and 4, the new favorite gets 5 and goes last, where the count would give 2.
            const auto last = std::ranges::max(favorites, {}, &FavoriteFolder::position);
            position = checkedSum(last.position, 1);
        }
        FavoriteFolder::Draft(id, path, position).insert().execute(db);
        saveFolderQuickAction(id, path, checkedSum(builtInCount + 1, position), db);
    });
}

void FavoritesViewModel::removeButtonTapped(const std::optional<FileURL> &url)
{
    if (!url || !matchesUser(*url))
        return;
    writeReporting(*m_database, [&](SQLite::Database &db) {
        const PathForms forms(*url);
        // Several stored favorites can denote one folder, for example by a path and by a link to
        // it, so all matches are collected and removed together.
        QList<SqlValue> ids;
        for (const FavoriteFolder &favorite : FavoriteFolder::all().fetchAll(db)) {
            if (denotesSameFolder(FileURL::fromPath(favorite.path), forms))
                ids.append(sqlValue(favorite.id));
        }
        if (ids.isEmpty())
            return;
        // The ids are compared without regard to case, so a row matches whether its UUID text was
        // stored in upper or lower case.
        DeleteQuery(FavoriteFolder::table)
            .filter(FavoriteFolder::Columns::id.collating(SqlCollation::nocase).in(ids))
            .execute(db);
        DeleteQuery(QuickAction::table)
            .filter(QuickAction::Columns::id.collating(SqlCollation::nocase).in(ids))
            .execute(db);
    });
}

void FavoritesViewModel::renameStoredPaths(const FileURL &oldURL, const QString &newName)
{
    // Renaming /x/Work to Jobs gives /x/Jobs: the parent is kept and only the last component
    // changes.
    const FileURL newURL = oldURL.deletingLastPathComponent().appending(newName);
    writeReporting(*m_database, [&](SQLite::Database &db) {
        for (const FavoriteFolder &favorite : FavoriteFolder::all().fetchAll(db)) {
            const std::optional<QString> path =
                PanelListing::pathAfterRename(favorite.path, oldURL, newURL);
            // No value or an unchanged path means that the rename does not affect this favorite,
            // and its rows are left unwritten.
            if (!path || *path == favorite.path)
                continue;
            UpdateQuery(FavoriteFolder::table)
                .set(FavoriteFolder::Columns::path, *path)
                .filter(FavoriteFolder::Columns::id.collating(SqlCollation::nocase)
                            .equals(sqlValue(favorite.id)))
                .execute(db);
            // The quick action keeps its kind, symbol and position until the next task().
            UpdateQuery(QuickAction::table)
                .set(QuickAction::Columns::title, displayTitle(*path))
                .set(QuickAction::Columns::payload, *path)
                .filter(QuickAction::Columns::id.collating(SqlCollation::nocase)
                            .equals(sqlValue(favorite.id)))
                .execute(db);
        }
    });
}

// Brings the quick actions in line with the built-in folders and stored favorites. The fixed ones
// are saved first because the position after them is where the favorites start; the delete runs
// last, once the list of ids to keep is complete.
void FavoritesViewModel::task()
{
    writeReporting(*m_database, [&](SQLite::Database &db) {
        const std::int64_t first = saveFixedQuickActions(m_builtIns, db);
        const QList<FavoriteFolder> favorites =
            FavoriteFolder::all()
                .order({FavoriteFolder::Columns::position.ascending()})
                .fetchAll(db);

        QList<SqlValue> kept;
        // All fixed ids are kept, even when m_builtIns lacks the folder at present.
        for (const QUuid &id : fixedQuickActionIDs())
            kept.append(sqlValue(id));
        for (qsizetype index = 0; index < favorites.size(); ++index) {
            const FavoriteFolder &favorite = favorites[index];
            // Positions run on without gaps, whatever the stored ones are: with first at 7,
            // favorites stored at 0, 3 and 9 get 7, 8 and 9.
            saveFolderQuickAction(favorite.id, favorite.path, first + index, db);
            kept.append(sqlValue(favorite.id));
        }
        // Folder actions left over from favorites removed elsewhere, or from an older set of
        // built-in folders. Actions of the other kinds are not this model's to delete.
        DeleteQuery(QuickAction::table)
            .filter(QuickAction::Columns::kind.equals(rawValue(QuickActionKind::openFolder)))
            .filter(QuickAction::Columns::id.notIn(kept))
            .execute(db);
    });
}

// Saves the fixed actions and returns the first free position after them. With four built-in
// folders these take 0 to 3, Favorites 4, Open in Terminal 5 and Disk Space 6, and 7 is returned.
std::int64_t FavoritesViewModel::saveFixedQuickActions(const QList<BuiltInFolder> &folders,
                                                       SQLite::Database &db)
{
    const auto count = static_cast<std::int64_t>(folders.size());
    for (qsizetype index = 0; index < folders.size(); ++index) {
        const BuiltInFolder &folder = folders[index];
        const auto id = fixedQuickActionIDs().constFind(folder.id);
        // A built-in folder without a fixed id gets no quick action, though its index still
        // counts, which leaves a gap in the positions.
        if (id == fixedQuickActionIDs().constEnd())
            continue;
        QuickAction::save(*id, folder.title, QuickActionKind::openFolder,
                          systemImage(folder.id).value_or(folderSymbol), folder.id, index, db);
    }
    QuickAction::save(favoritesQuickActionID, u"Favorites"_s, QuickActionKind::showFavorites,
                      u"star"_s, QString(), count, db);
    QuickAction::save(openInTerminalQuickActionID, u"Open in Terminal"_s, QuickActionKind::run,
                      u"terminal"_s, u"openInTerminal"_s, count + 1, db);
    QuickAction::save(diskSpaceQuickActionID, u"Disk Space"_s, QuickActionKind::run,
                      u"internaldrive"_s, u"diskSpace"_s, count + 2, db);
    return count + 3;
}

std::optional<QString> FavoritesViewModel::systemImage(QStringView builtInID)
{
    if (builtInID == u"home")
        return u"house"_s;
    if (builtInID == u"documents")
        return u"doc.text"_s;
    if (builtInID == u"downloads")
        return u"arrow.down.circle"_s;
    if (builtInID == u"desktop")
        return u"desktopcomputer"_s;
    // The two callers treat this differently: buttons() passes the missing symbol on, while
    // saveFixedQuickActions puts the folder symbol in its place.
    return std::nullopt;
}

} // namespace Bifold
