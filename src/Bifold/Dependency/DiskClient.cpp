/*
 * Fills the same set of function fields for three uses. The live operations forward to the listing
 * code and choose where each runs: short file work on the worker pool, transfers and their
 * measuring on separate threads, and search and the built-in folder list straight from the calling
 * thread. The preview operations ignore most of their input and answer with sample data or plain
 * success. The test ones report that they were called without being replaced, then either fail or
 * return an empty or false answer.
 */
#include "DiskClient.h"

#include "Bifold/Dependency/FullDiskAccess.h"
#include "Bifold/Listing/FolderListing.h"
#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Listing/SearchEngine.h"
#include "Bifold/Listing/TextFiles.h"
#include "Bifold/Listing/VolumeEject.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/Worker.h"
#include "Bifold/Transfer/CopyEngine.h"

#include <type_traits>
#include <utility>

namespace Bifold {

// The operations are lambdas without captures whose arguments are taken by value: a coroutine
// keeps its arguments in its own frame, while captures would live in the std::function, which
// the caller may drop while the operation is suspended.

DiskClient DiskClient::live()
{
    DiskClient client;
    // The request moves from the coroutine's frame into the job, while the stop token is copied;
    // copies share one stop state, so a stop requested by the caller is visible on the worker.
    client.load = [](LoadRequest request, std::stop_token stop) -> QCoro::Task<ListingSnapshot> {
        co_return co_await runOnWorker(
            [request = std::move(request), stop] { return PanelListing::load(request, stop); });
    };
    // The token is dropped because the probe takes none: once started it runs to its end.
    client.hasFullDiskAccess = [](std::stop_token) -> QCoro::Task<bool> {
        co_return co_await runOnWorker([] { return probeFullDiskAccess(); });
    };
    client.crossVolumeSources = [](QList<FileURL> sources, FileURL destination,
                                   std::stop_token stop) -> QCoro::Task<QList<FileURL>> {
        co_return co_await runOnWorker(
            [sources = std::move(sources), destination = std::move(destination), stop] {
                return PanelListing::crossVolumeSources(sources, destination, stop);
            });
    };
    // Counting and copying take as long as the data is large: each gets a thread of its own, so
    // that listings, reads and saves never wait behind a transfer for a thread of the pool.
    client.measureCopy = [](QList<FileURL> sources, Session session,
                            std::stop_token stop) -> QCoro::Task<void> {
        // The job owns both the source list and the session handle, so neither depends on the
        // caller's copies while the measuring runs. The session itself is only dereferenced on
        // that thread.
        co_await runOnOwnThread([sources = std::move(sources), session = std::move(session), stop] {
            PanelListing::measureCopy(sources, *session, stop);
        });
    };
    // Differs from copyReplacing only in the policy passed on: this one keeps items that already
    // exist at the destination. The same pairing holds for move and moveReplacing.
    client.copy = [](FileURL source, FileURL destination, Session session,
                     std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnOwnThread(
            [=] { PanelListing::copy(source, destination, *session, ExistingItems::keep, stop); });
    };
    client.copyReplacing = [](FileURL source, FileURL destination, Session session,
                              std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnOwnThread([=] {
            PanelListing::copy(source, destination, *session, ExistingItems::replace, stop);
        });
    };
    // A move gets its own thread like a copy, since between volumes it cannot be a mere rename and
    // the data has to be transferred.
    client.move = [](FileURL source, FileURL destination, Session session,
                     std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnOwnThread(
            [=] { PanelListing::move(source, destination, *session, ExistingItems::keep, stop); });
    };
    client.moveReplacing = [](FileURL source, FileURL destination, Session session,
                              std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnOwnThread([=] {
            PanelListing::move(source, destination, *session, ExistingItems::replace, stop);
        });
    };
    // A run of many small items takes one thread for all of them, not a hand-over each.
    client.copyEach = [](QList<FileURL> sources, qsizetype first, FileURL destination,
                         ExistingItems existing, Session session,
                         std::stop_token stop) -> QCoro::Task<TransferRunEnd> {
        // The caller supplies the policy for existing items here, so one operation serves both
        // keeping and replacing. The list is passed on whole together with first, and the engine's
        // account of how the run ended goes back to the awaiting caller.
        co_return co_await runOnOwnThread([=] {
            return PanelListing::copyEach(sources, first, destination, *session, existing, stop);
        });
    };
    client.moveEach = [](QList<FileURL> sources, qsizetype first, FileURL destination,
                         ExistingItems existing, Session session,
                         std::stop_token stop) -> QCoro::Task<TransferRunEnd> {
        co_return co_await runOnOwnThread([=] {
            return PanelListing::moveEach(sources, first, destination, *session, existing, stop);
        });
    };
    // Capturing by value gives the job its own item and token, so it holds no reference into the
    // coroutine's frame. The short operations below follow the same pattern.
    client.trash = [](FileURL item, std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnWorker([=] { PanelListing::trash(item, stop); });
    };
    // GIO delivers its answer on the main thread, so the eject is not sent to the worker pool.
    client.ejectVolume = [](FileURL volume, std::stop_token stop) -> QCoro::Task<void> {
        co_await PanelListing::ejectVolume(std::move(volume), std::move(stop));
    };
    client.createDirectory = [](QString name, FileURL parent,
                                std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnWorker([=] { PanelListing::createDirectory(name, parent, stop); });
    };
    client.rename = [](FileURL item, QString newName, std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnWorker([=] { PanelListing::rename(item, newName, stop); });
    };
    client.readText = [](FileURL file, FileTextMode mode,
                         std::stop_token stop) -> QCoro::Task<FileTextContents> {
        co_return co_await runOnWorker([=] { return PanelListing::readText(file, mode, stop); });
    };
    client.writeText = [](QString text, FileURL file, std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnWorker([=] { PanelListing::writeText(text, file, stop); });
    };
    client.createFile = [](QString name, FileURL parent,
                           std::stop_token stop) -> QCoro::Task<void> {
        co_await runOnWorker([=] { PanelListing::createFile(name, parent, stop); });
    };
    // Not a coroutine and without a stop token: the caller gets the result of the search call at
    // once instead of awaiting a task.
    client.search = [](const SearchRequest &request) { return PanelListing::search(request); };
    client.refreshSearchHits = [](QList<SearchHit> hits,
                                  std::stop_token stop) -> QCoro::Task<QList<SearchHit>> {
        co_return co_await runOnWorker(
            [hits = std::move(hits), stop] { return PanelListing::refreshSearchHits(hits, stop); });
    };
    // Answers synchronously, so the lookup runs on whichever thread asks.
    client.builtInFolders = [] { return PanelListing::builtInFolders(); };
    return client;
}

namespace {

// Does no work and awaits nothing. The preview's void operations return this task, so code that
// awaits them carries on as after a success.
QCoro::Task<void> succeed()
{
    co_return;
}

BuiltInFolder previewFolder(const char *id, const char *title, const char *path)
{
    return BuiltInFolder{.id = QString::fromLatin1(id),
                         .title = QString::fromLatin1(title),
                         .url = FileURL::fromPath(QString::fromLatin1(path))};
}

} // namespace

DiskClient DiskClient::preview()
{
    DiskClient client;
    // The requested folder is ignored: every load gives the same sample listing.
    client.load = [](LoadRequest, std::stop_token) -> QCoro::Task<ListingSnapshot> {
        co_return PanelListing::previewSnapshot();
    };
    client.hasFullDiskAccess = [](std::stop_token) -> QCoro::Task<bool> { co_return true; };
    client.crossVolumeSources = [](QList<FileURL>, FileURL,
                                   std::stop_token) -> QCoro::Task<QList<FileURL>> {
        // An empty list reports none of the sources as cross-volume, whatever the paths are.
        co_return QList<FileURL>();
    };
    client.measureCopy = [](QList<FileURL>, Session, std::stop_token) { return succeed(); };
    client.copy = [](FileURL, FileURL, Session, std::stop_token) { return succeed(); };
    client.copyReplacing = [](FileURL, FileURL, Session, std::stop_token) { return succeed(); };
    client.move = [](FileURL, FileURL, Session, std::stop_token) { return succeed(); };
    client.moveReplacing = [](FileURL, FileURL, Session, std::stop_token) { return succeed(); };
    client.trash = [](FileURL, std::stop_token) { return succeed(); };
    client.ejectVolume = [](FileURL, std::stop_token) { return succeed(); };
    client.createDirectory = [](QString, FileURL, std::stop_token) { return succeed(); };
    client.rename = [](FileURL, QString, std::stop_token) { return succeed(); };
    client.readText = [](FileURL, FileTextMode, std::stop_token) -> QCoro::Task<FileTextContents> {
        co_return FileTextContents{.text = QStringLiteral("Preview"), .isTruncated = false};
    };
    client.writeText = [](QString, FileURL, std::stop_token) { return succeed(); };
    client.createFile = [](QString, FileURL, std::stop_token) { return succeed(); };
    // Yields exactly one hit, placed in the requested directory so that its location fits the
    // search; the rest of the request has no influence.
    client.search = [](SearchRequest request) {
        const QString name = QStringLiteral("Notes.txt");
        // The parent path is written as the real search writes it: without a trailing "/".
        QString parentPath = request.directory.path();
        // The length check protects the root: "/Users/" is cut to "/Users", but "/" must stay, as
        // chopping it would leave an empty path.
        if (parentPath.size() > 1 && parentPath.endsWith(u'/'))
            parentPath.chop(1);
        SearchHit hit{.url = request.directory.appending(name),
                      .name = name,
                      .parentPath = std::move(parentPath),
                      .isDirectory = false,
                      .isSymlink = false,
                      .size = 128,
                      .modified = std::nullopt};
        // The hit is sent and the stream finished before the caller receives it, so a reader finds
        // one batch followed by the end and never waits for more.
        auto [stream, continuation] = AsyncStream<SearchEvent>::make();
        continuation.send(SearchEvent::makeHits({std::move(hit)}));
        continuation.finish();
        return std::move(stream);
    };
    client.refreshSearchHits = [](QList<SearchHit> hits,
                                  std::stop_token) -> QCoro::Task<QList<SearchHit>> {
        // The hits come back as they were given, so a refresh neither drops nor alters any.
        co_return hits;
    };
    client.builtInFolders = [] {
        return QList<BuiltInFolder>{
            previewFolder("home", "Home", "/Users/preview"),
            previewFolder("documents", "Documents", "/Users/preview/Documents"),
            previewFolder("downloads", "Downloads", "/Users/preview/Downloads"),
            previewFolder("desktop", "Desktop", "/Users/preview/Desktop"),
        };
    };
    return client;
}

namespace {

// An operation of the test value that the test did not replace: it reports itself and fails.
template <typename Result> QCoro::Task<Result> unimplemented(QString name)
{
    // Reporting comes before the throw, so the issue is recorded even if the calling code catches
    // the error. Thrown inside a coroutine, the error is kept in the task and surfaces where the
    // task is awaited, not where the operation is called.
    reportIssue(name);
    throw DiskActionError(QStringLiteral("Unimplemented: ") + name);
    // Never reached, but needed: a function is a coroutine only if its body contains a co_
    // keyword, and without one the throw would leave the call directly. The branch exists because
    // a void task must return no value while the others must return one, which requires Result to
    // be default-constructible.
    if constexpr (std::is_void_v<Result>)
        co_return;
    else
        co_return Result{};
}

// The same for an operation that cannot fail: it reports itself and answers a placeholder.
template <typename Result> QCoro::Task<Result> placeholder(QString name, Result value)
{
    // Since no error reaches the caller, this report is the only sign that the operation was not
    // replaced.
    reportIssue(name);
    co_return value;
}

// Result and Arguments are deduced from the field, so one helper fits operations of any signature
// that return a task.
template <typename Result, typename... Arguments>
void makeUnimplemented(std::function<QCoro::Task<Result>(Arguments...)> &field, const char *name)
{
    // The lambda keeps only the pointer, so name must outlive the field; the callers pass string
    // literals. It is not a coroutine itself: the name is copied into a QString argument before
    // the call returns, so a suspended task never reads the capture.
    field = [name](Arguments...) { return unimplemented<Result>(QString::fromLatin1(name)); };
}

} // namespace

DiskClient DiskClient::test()
{
    DiskClient client;
    makeUnimplemented(client.load, "DiskClient.load");
    // Written out by hand because makeUnimplemented would make it throw; the answer is false, as
    // if access had not been granted.
    client.hasFullDiskAccess = [](std::stop_token) {
        return placeholder(QStringLiteral("DiskClient.hasFullDiskAccess"), false);
    };
    client.crossVolumeSources = [](QList<FileURL>, FileURL, std::stop_token) {
        return placeholder(QStringLiteral("DiskClient.crossVolumeSources"), QList<FileURL>());
    };
    makeUnimplemented(client.measureCopy, "DiskClient.measureCopy");
    makeUnimplemented(client.copy, "DiskClient.copy");
    makeUnimplemented(client.copyReplacing, "DiskClient.copyReplacing");
    makeUnimplemented(client.move, "DiskClient.move");
    makeUnimplemented(client.moveReplacing, "DiskClient.moveReplacing");
    makeUnimplemented(client.trash, "DiskClient.trash");
    makeUnimplemented(client.ejectVolume, "DiskClient.ejectVolume");
    makeUnimplemented(client.createDirectory, "DiskClient.createDirectory");
    makeUnimplemented(client.rename, "DiskClient.rename");
    makeUnimplemented(client.readText, "DiskClient.readText");
    makeUnimplemented(client.writeText, "DiskClient.writeText");
    makeUnimplemented(client.createFile, "DiskClient.createFile");
    client.search = [](SearchRequest) {
        reportIssue(QStringLiteral("DiskClient.search"));
        auto [stream, continuation] = AsyncStream<SearchEvent>::make();
        // Finishing the stream at once lets a loop over the events end without a hit; left open,
        // it would keep the reader waiting.
        continuation.finish();
        return std::move(stream);
    };
    client.refreshSearchHits = [](QList<SearchHit>, std::stop_token) {
        // Answers an empty list, not the hits passed in as the preview does, so a test that forgot
        // to replace this sees its hits disappear.
        return placeholder(QStringLiteral("DiskClient.refreshSearchHits"), QList<SearchHit>());
    };
    // There is no task here to carry an error, so the call reports itself and returns no folders.
    client.builtInFolders = [] {
        reportIssue(QStringLiteral("DiskClient.builtInFolders"));
        return QList<BuiltInFolder>();
    };
    return client;
}

} // namespace Bifold
