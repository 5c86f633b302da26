#pragma once

#include "Bifold/Listing/BuiltInFolder.h"
#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/ListingSnapshot.h"
#include "Bifold/Listing/LoadRequest.h"
#include "Bifold/Listing/SearchEvent.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Transfer/CopyEngine.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace Bifold {

class TransferSession;

// Every read and change of the file system that the models make goes through this record of
// operations. The asynchronous ones take the caller's stop token and run their work on the
// worker pool, except ejectVolume, which asks GIO on the main thread, and measureCopy and the
// copies and moves, which each run on a thread of their own; search and builtInFolders answer
// at once. Values: live (the real work), preview
// (sample data, no disk access) and test (every operation reports that it is not implemented).
struct DiskClient
{
    using Session = std::shared_ptr<TransferSession>;

    std::function<QCoro::Task<ListingSnapshot>(LoadRequest, std::stop_token)> load;
    std::function<QCoro::Task<bool>(std::stop_token)> hasFullDiskAccess;
    std::function<QCoro::Task<QList<FileURL>>(QList<FileURL> sources, FileURL destination,
                                              std::stop_token)>
        crossVolumeSources;
    std::function<QCoro::Task<void>(QList<FileURL> sources, Session, std::stop_token)> measureCopy;
    std::function<QCoro::Task<void>(FileURL source, FileURL destination, Session, std::stop_token)>
        copy;
    std::function<QCoro::Task<void>(FileURL source, FileURL destination, Session, std::stop_token)>
        copyReplacing;
    std::function<QCoro::Task<void>(FileURL source, FileURL destination, Session, std::stop_token)>
        move;
    std::function<QCoro::Task<void>(FileURL source, FileURL destination, Session, std::stop_token)>
        moveReplacing;
    // A run of copies or moves in one call: the sources from index first on, each as copy or
    // move (or copyReplacing and moveReplacing with ExistingItems::replace) would take it,
    // ending at the first that fails, which is left for the caller to handle (a conflict to
    // ask about, a failure to report). Empty in the preview and test values: the caller then
    // takes each item on its own through copy and move.
    using TransferRun = std::function<QCoro::Task<TransferRunEnd>(
        QList<FileURL> sources, qsizetype first, FileURL destination, ExistingItems, Session,
        std::stop_token)>;
    TransferRun copyEach;
    TransferRun moveEach;
    std::function<QCoro::Task<void>(FileURL item, std::stop_token)> trash;
    std::function<QCoro::Task<void>(FileURL volume, std::stop_token)> ejectVolume;
    std::function<QCoro::Task<void>(QString name, FileURL parent, std::stop_token)> createDirectory;
    std::function<QCoro::Task<void>(FileURL item, QString newName, std::stop_token)> rename;
    std::function<QCoro::Task<FileTextContents>(FileURL file, FileTextMode, std::stop_token)>
        readText;
    std::function<QCoro::Task<void>(QString text, FileURL file, std::stop_token)> writeText;
    std::function<QCoro::Task<void>(QString name, FileURL parent, std::stop_token)> createFile;
    std::function<AsyncStream<SearchEvent>(SearchRequest)> search;
    std::function<QCoro::Task<QList<SearchHit>>(QList<SearchHit>, std::stop_token)>
        refreshSearchHits;
    std::function<QList<BuiltInFolder>()> builtInFolders;

    [[nodiscard]] static DiskClient live();
    [[nodiscard]] static DiskClient preview();
    [[nodiscard]] static DiskClient test();
};

} // namespace Bifold
