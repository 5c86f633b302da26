/*
 * Replaces the disk with a DiskClient that records the calls made to it and answers from data a
 * test has scripted. The client's lambdas turn their arguments into a Call and hand it to
 * State::admit, which logs it, suspends it while its operation is held, and throws a scripted or
 * test-given error; after that the value is looked up. Searches take another path and give the
 * test the producing end of their stream. The lambdas and coroutines share one State, so setters
 * act on existing clients. State has no lock, so keep it on one thread.
 */
#include "ScriptedDiskClient.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>

namespace Bifold::Testing {

namespace {

// The outcome that a test gives a held call. A null error lets the call go on to its scripted
// result.
struct Reply
{
    std::exception_ptr error;
};

struct HeldCall
{
    ScriptedDiskClient::Call call;
    QPromise<Reply> promise;
};

using Operation = ScriptedDiskClient::Operation;

// Joins the operation's number and the path, for example "3:/a/b" for an operation with value 3.
// The number holds no colon, so two different pairs can't give the same key.
QString sourceKey(Operation operation, const FileURL &source)
{
    return QString::number(static_cast<int>(operation)) + u':' + source.path();
}

} // namespace

struct ScriptedDiskClient::State
{
    QHash<PanelLocation, ListingSnapshot> listings;
    QHash<FileURL, FileTextContents> texts;
    std::function<bool(const SearchHit &)> keeps = [](const SearchHit &) { return true; };
    QHash<Operation, std::exception_ptr> failures;
    // Keyed by sourceKey(operation, source).
    QHash<QString, std::exception_ptr> sourceFailures;
    QList<FileURL> otherVolumeSources;
    QSet<Operation> holding;
    QList<std::shared_ptr<HeldCall>> held;
    QList<Call> calls;
    QList<SearchRequest> searchRequests;
    QList<AsyncStream<SearchEvent>::Continuation> searchProducers;

    // Records the call and suspends the caller while its operation is held; rethrows the error
    // that the test gives, else the one scripted for the operation.
    QCoro::Task<> admit(Call call)
    {
        const Operation operation = call.operation;
        // The failure is looked up on entry, so a setFailure made while the call is held does not
        // reach it. An error scripted for the source comes before one for the operation as a
        // whole.
        const std::exception_ptr scripted =
            sourceFailures.value(sourceKey(operation, call.source), failures.value(operation));
        calls.append(call);
        std::exception_ptr error;
        // Checked once on arrival: switching holding off later does not let go of calls that
        // already wait.
        if (holding.contains(operation)) {
            auto waiting =
                std::make_shared<HeldCall>(HeldCall{.call = std::move(call), .promise = {}});
            waiting->promise.start();
            const QFuture<Reply> future = waiting->promise.future();
            held.append(waiting);
            const Reply reply = co_await future;
            error = reply.error;
        }
        // The error from fail() wins. release() passes none, so a call with a scripted failure
        // still throws it after its release.
        if (!error)
            error = scripted;
        if (error)
            std::rethrow_exception(error);
    }

    [[nodiscard]] ListingSnapshot listing(const PanelLocation &location) const
    {
        const auto found = listings.constFind(location);
        if (found == listings.cend()) {
            const FileURL *folder = location.directoryURL();
            // Marks the test as failed yet returns an empty snapshot, so the coroutine that asked
            // still completes and its caller is not left waiting.
            ADD_FAILURE() << "no listing scripted for the requested location "
                          << (folder                 ? folder->path().toStdString()
                              : location.isVolumes() ? "(volumes)"
                                                     : "(search)");
            return {};
        }
        return *found;
    }

    [[nodiscard]] FileTextContents text(const FileURL &file) const
    {
        const auto found = texts.constFind(file);
        if (found == texts.cend()) {
            ADD_FAILURE() << "no text scripted for " << file.path().toStdString();
            return {};
        }
        return *found;
    }
};

namespace {

using StatePointer = std::shared_ptr<ScriptedDiskClient::State>;
using Call = ScriptedDiskClient::Call;

Call makeCall(Operation operation, std::stop_token stop)
{
    Call call;
    call.operation = operation;
    call.stop = std::move(stop);
    return call;
}

// The state is passed by value into each coroutine, so the frame owns what it uses however
// long the caller keeps it suspended.
QCoro::Task<ListingSnapshot> load(StatePointer state, LoadRequest request, std::stop_token stop)
{
    Call call = makeCall(Operation::load, std::move(stop));
    call.location = request.location;
    co_await state->admit(std::move(call));
    // Looked up after admission, so a listing set while the load is held is the one returned.
    co_return state->listing(request.location);
}

QCoro::Task<QList<SearchHit>> refresh(StatePointer state, QList<SearchHit> hits,
                                      std::stop_token stop)
{
    Call call = makeCall(Operation::refreshSearchHits, std::move(stop));
    // Wrapped as a search location so that requests() can list a refresh beside the loads.
    call.location = PanelLocation::search(
        SearchListing{.directory = {}, .pattern = {}, .returnCursorID = {}, .hits = hits});
    co_await state->admit(std::move(call));
    QList<SearchHit> kept;
    for (const SearchHit &hit : hits) {
        if (state->keeps(hit))
            kept.append(hit);
    }
    co_return kept;
}

QCoro::Task<FileTextContents> readText(StatePointer state, FileURL file, std::stop_token stop)
{
    Call call = makeCall(Operation::readText, std::move(stop));
    call.source = file;
    co_await state->admit(std::move(call));
    co_return state->text(file);
}

// Shared by the operations that have no value to return: they end normally or throw what admit()
// rethrows.
QCoro::Task<void> answer(StatePointer state, Call call)
{
    co_await state->admit(std::move(call));
}

QCoro::Task<QList<FileURL>> crossVolume(StatePointer state, QList<FileURL> sources,
                                        FileURL destination, std::stop_token stop)
{
    Call call = makeCall(Operation::crossVolumeSources, std::move(stop));
    call.sources = sources;
    call.destination = std::move(destination);
    co_await state->admit(std::move(call));
    QList<FileURL> elsewhere;
    for (const FileURL &source : sources) {
        if (state->otherVolumeSources.contains(source))
            elsewhere.append(source);
    }
    co_return elsewhere;
}

// A transfer operation of the client: records source, destination and session.
auto transfer(const StatePointer &state, Operation operation)
{
    // A plain lambda that calls a coroutine. Were it a coroutine itself, its captures would stay
    // in the lambda object and could be gone on resumption; answer() takes its own copy of the
    // state instead.
    return [state, operation](FileURL source, FileURL destination, DiskClient::Session session,
                              std::stop_token stop) {
        Call call = makeCall(operation, std::move(stop));
        call.source = std::move(source);
        call.destination = std::move(destination);
        call.session = std::move(session);
        return answer(state, std::move(call));
    };
}

} // namespace

ScriptedDiskClient::ScriptedDiskClient()
    : m_state(std::make_shared<State>())
{}

DiskClient ScriptedDiskClient::client() const
{
    // Starts from DiskClient::test(), so an operation not replaced below keeps the behaviour it
    // has there. The captured m_state keeps the script and the log alive for a client that
    // outlives this object.
    DiskClient client = DiskClient::test();
    client.load = [state = m_state](LoadRequest request, std::stop_token stop) {
        return load(state, std::move(request), std::move(stop));
    };
    client.refreshSearchHits = [state = m_state](QList<SearchHit> hits, std::stop_token stop) {
        return refresh(state, std::move(hits), std::move(stop));
    };
    client.writeText = [state = m_state](QString text, FileURL file, std::stop_token stop) {
        Call call = makeCall(Operation::writeText, std::move(stop));
        call.source = std::move(file);
        call.text = std::move(text);
        return answer(state, std::move(call));
    };
    client.readText = [state = m_state](FileURL file, FileTextMode, std::stop_token stop) {
        return readText(state, std::move(file), std::move(stop));
    };
    client.copy = transfer(m_state, Operation::copy);
    client.copyReplacing = transfer(m_state, Operation::copyReplacing);
    client.move = transfer(m_state, Operation::move);
    client.moveReplacing = transfer(m_state, Operation::moveReplacing);
    client.trash = [state = m_state](FileURL item, std::stop_token stop) {
        Call call = makeCall(Operation::trash, std::move(stop));
        call.source = std::move(item);
        return answer(state, std::move(call));
    };
    // Here source is the parent folder and text the new name, so a failure scripted by source
    // matches the parent. rename below puts the item itself in source.
    const auto named = [state = m_state](Operation operation) {
        return [state, operation](QString name, FileURL parent, std::stop_token stop) {
            Call call = makeCall(operation, std::move(stop));
            call.source = std::move(parent);
            call.text = std::move(name);
            return answer(state, std::move(call));
        };
    };
    client.createDirectory = named(Operation::createDirectory);
    client.createFile = named(Operation::createFile);
    client.rename = [state = m_state](FileURL item, QString name, std::stop_token stop) {
        Call call = makeCall(Operation::rename, std::move(stop));
        call.source = std::move(item);
        call.text = std::move(name);
        return answer(state, std::move(call));
    };
    client.ejectVolume = [state = m_state](FileURL volume, std::stop_token stop) {
        Call call = makeCall(Operation::ejectVolume, std::move(stop));
        call.source = std::move(volume);
        return answer(state, std::move(call));
    };
    client.crossVolumeSources = [state = m_state](QList<FileURL> sources, FileURL destination,
                                                  std::stop_token stop) {
        return crossVolume(state, std::move(sources), std::move(destination), std::move(stop));
    };
    client.measureCopy = [state = m_state](QList<FileURL> sources, DiskClient::Session session,
                                           std::stop_token stop) {
        Call call = makeCall(Operation::measureCopy, std::move(stop));
        call.sources = std::move(sources);
        call.session = std::move(session);
        return answer(state, std::move(call));
    };
    // Skips admit(): a search is not among the calls, can't be held and ignores scripted failures.
    // The test drives it through the producer. Request and producer are appended together, so one
    // index fits both lists.
    client.search = [state = m_state](SearchRequest request) {
        auto [stream, producer] = AsyncStream<SearchEvent>::make();
        state->searchRequests.append(std::move(request));
        state->searchProducers.append(producer);
        return std::move(stream);
    };
    return client;
}

void ScriptedDiskClient::setListing(const PanelLocation &location, ListingSnapshot snapshot)
{
    // QHash::emplace replaces the value of an existing key, so a location can be scripted again
    // during a test.
    m_state->listings.emplace(location, std::move(snapshot));
}

void ScriptedDiskClient::setRefreshRule(std::function<bool(const SearchHit &)> keeps)
{
    m_state->keeps = std::move(keeps);
}

void ScriptedDiskClient::setFileText(const FileURL &file, FileTextContents contents)
{
    m_state->texts.emplace(file, std::move(contents));
}

void ScriptedDiskClient::setFailure(Operation operation, std::exception_ptr error)
{
    if (error)
        m_state->failures.emplace(operation, std::move(error));
    else
        m_state->failures.remove(operation);
}

void ScriptedDiskClient::setFailure(Operation operation, const FileURL &source,
                                    std::exception_ptr error)
{
    // Matched against the call's source. load, refreshSearchHits, crossVolumeSources and
    // measureCopy leave that field at its default, so name a source just for the other operations.
    if (error)
        m_state->sourceFailures.emplace(sourceKey(operation, source), std::move(error));
    else
        m_state->sourceFailures.remove(sourceKey(operation, source));
}

void ScriptedDiskClient::setOtherVolumeSources(QList<FileURL> sources)
{
    m_state->otherVolumeSources = std::move(sources);
}

void ScriptedDiskClient::hold(bool holding)
{
    // An operation that goes through admit() has to be listed here, or holding everything would
    // let it pass.
    for (const Operation operation :
         {Operation::load, Operation::refreshSearchHits, Operation::writeText, Operation::readText,
          Operation::copy, Operation::copyReplacing, Operation::move, Operation::moveReplacing,
          Operation::trash, Operation::crossVolumeSources, Operation::measureCopy,
          Operation::rename, Operation::createDirectory, Operation::createFile,
          Operation::ejectVolume})
        hold(operation, holding);
}

void ScriptedDiskClient::hold(Operation operation, bool holding)
{
    if (holding)
        m_state->holding.insert(operation);
    else
        m_state->holding.remove(operation);
}

qsizetype ScriptedDiskClient::heldCount() const
{
    return m_state->held.size();
}

const ScriptedDiskClient::Call &ScriptedDiskClient::heldCall(qsizetype index) const
{
    // The reference points into the held entry, so copy what is needed before releasing the call.
    return m_state->held.at(index)->call;
}

PanelLocation ScriptedDiskClient::heldLocation(qsizetype index) const
{
    const std::optional<PanelLocation> &location = heldCall(index).location;
    Q_ASSERT_X(location.has_value(), "ScriptedDiskClient", "the held call is no load or refresh");
    return *location;
}

std::stop_token ScriptedDiskClient::heldStopToken(qsizetype index) const
{
    // Lets a test see whether the caller was told to stop. admit() does not watch the token, so a
    // held call stays held after a stop until it is released or failed.
    return heldCall(index).stop;
}

void ScriptedDiskClient::release(qsizetype index)
{
    fail(index, nullptr);
}

void ScriptedDiskClient::fail(qsizetype index, std::exception_ptr error)
{
    // Taking the entry out moves the later ones down: with A, B and C held, release(0) leaves B at
    // index 0. It is removed before the caller resumes, so heldCount() no longer includes it by
    // then.
    const std::shared_ptr<HeldCall> call = m_state->held.takeAt(index);
    call->promise.addResult(Reply{.error = std::move(error)});
    call->promise.finish();
}

const QList<ScriptedDiskClient::Call> &ScriptedDiskClient::calls() const
{
    return m_state->calls;
}

QList<ScriptedDiskClient::Call> ScriptedDiskClient::calls(Operation operation) const
{
    QList<Call> matching;
    for (const Call &call : std::as_const(m_state->calls)) {
        if (call.operation == operation)
            matching.append(call);
    }
    return matching;
}

QList<PanelLocation> ScriptedDiskClient::requests() const
{
    QList<PanelLocation> locations;
    for (const Call &call : std::as_const(m_state->calls)) {
        // load() and refresh() set the location before admission, so the dereference is valid for
        // these two.
        if (call.operation == Operation::load || call.operation == Operation::refreshSearchHits)
            locations.append(*call.location);
    }
    return locations;
}

const QList<SearchRequest> &ScriptedDiskClient::searchRequests() const
{
    return m_state->searchRequests;
}

AsyncStream<SearchEvent>::Continuation ScriptedDiskClient::searchProducer(qsizetype index) const
{
    // The index counts searches in the order they started, across the clients made from this
    // object.
    return m_state->searchProducers.at(index);
}

AsyncStream<SearchEvent>::Continuation ScriptedDiskClient::lastSearchProducer() const
{
    Q_ASSERT_X(!m_state->searchProducers.isEmpty(), "ScriptedDiskClient", "no search has started");
    return m_state->searchProducers.last();
}

} // namespace Bifold::Testing
