#pragma once

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/PanelLocation.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Bifold::Testing {

// A disk client whose answers the test scripts, for model tests:
// - a load answers with the listing set for its location (a test failure when none is set);
// - refreshing search hits keeps the hits that the refresh rule keeps (all by default);
// - readText answers with the contents set for its file (a test failure when none is set), or
//   fails with the error set for it;
// - writeText, copy, copyReplacing, move, moveReplacing and trash succeed, or fail with the
//   error set for their operation or for that operation on that source (a conflict, say);
// - crossVolumeSources answers the sources set as lying on another volume, in their order;
// - measureCopy succeeds, or fails with the error set for it;
// - rename, createDirectory, createFile and ejectVolume succeed or fail likewise (they change
//   nothing);
// - search returns a stream whose producing end the test holds and feeds.
// While an operation is held, each of its calls waits until the test releases it (answered as
// above) or fails it, in any order; the caller resumes from the event loop. Every call is
// recorded. The other operations are those of DiskClient::test(), which report that they are
// not implemented.
class ScriptedDiskClient
{
public:
    enum class Operation {
        load,
        refreshSearchHits,
        writeText,
        readText,
        copy,
        copyReplacing,
        move,
        moveReplacing,
        trash,
        crossVolumeSources,
        measureCopy,
        rename,
        createDirectory,
        createFile,
        ejectVolume
    };

    // One call as the client received it; the fields its operation has no use for stay empty.
    struct Call
    {
        Operation operation = Operation::load;
        // load and refreshSearchHits: the location loaded or the search listing refreshed.
        std::optional<PanelLocation> location;
        // The file written or read, the item trashed, renamed, copied or moved, or the folder
        // in which createDirectory and createFile make their item.
        FileURL source;
        // copy, move and crossVolumeSources: the destination folder.
        FileURL destination;
        // crossVolumeSources and measureCopy: the items asked about or counted.
        QList<FileURL> sources;
        // writeText: the text written; rename, createDirectory and createFile: the name.
        QString text;
        // copy, move and measureCopy: the caller's session, for a test that reports progress
        // into it.
        DiskClient::Session session;
        std::stop_token stop;
    };

    ScriptedDiskClient();

    [[nodiscard]] DiskClient client() const;

    void setListing(const PanelLocation &location, ListingSnapshot snapshot);
    void setRefreshRule(std::function<bool(const SearchHit &)> keeps);
    void setFileText(const FileURL &file, FileTextContents contents);
    // Later calls of the operation that are not failed by the test fail with error; nullptr
    // lets them succeed again.
    void setFailure(Operation operation, std::exception_ptr error);
    // The same for the calls of the operation on one source only; it wins over the above.
    void setFailure(Operation operation, const FileURL &source, std::exception_ptr error);
    // The sources that crossVolumeSources reports as lying on another volume.
    void setOtherVolumeSources(QList<FileURL> sources);

    // Holds every operation, or lets each call be answered at once.
    void hold(bool holding);
    void hold(Operation operation, bool holding);
    // Calls waiting for release, in the order they were made.
    [[nodiscard]] qsizetype heldCount() const;
    [[nodiscard]] const Call &heldCall(qsizetype index) const;
    [[nodiscard]] PanelLocation heldLocation(qsizetype index) const;
    [[nodiscard]] std::stop_token heldStopToken(qsizetype index) const;
    // Answers a held call as it would have been answered at once, or with an error.
    void release(qsizetype index);
    void fail(qsizetype index, std::exception_ptr error);

    // Every call made so far, held or not, in order; and the locations of the loads and
    // refreshes among them.
    [[nodiscard]] const QList<Call> &calls() const;
    [[nodiscard]] QList<Call> calls(Operation operation) const;
    [[nodiscard]] QList<PanelLocation> requests() const;

    // The searches started so far and the producing end of each one's stream.
    [[nodiscard]] const QList<SearchRequest> &searchRequests() const;
    [[nodiscard]] AsyncStream<SearchEvent>::Continuation searchProducer(qsizetype index) const;
    // The producing end of the newest search.
    [[nodiscard]] AsyncStream<SearchEvent>::Continuation lastSearchProducer() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Bifold::Testing
