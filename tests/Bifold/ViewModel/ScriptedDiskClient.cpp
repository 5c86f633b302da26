/*
 * Answers a disk client's loads and search refreshes from a script kept in one shared state. The
 * functions that client() hands out hold the same state as the fake, so a listing or rule set
 * later also reaches clients made earlier. Each call first passes through admit, which records it
 * and, while holding is on, parks it on a promise that release or fail completes. The answer is
 * worked out after that wait, so it reflects the script as it stands when the call resumes.
 */
#include "ScriptedDiskClient.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace Bifold::Testing {

namespace {

struct Reply
{
    // Null stands for a normal answer; admit rethrows anything else in the caller's coroutine.
    std::exception_ptr error;
};

struct HeldCall
{
    PanelLocation location;
    std::stop_token stop;
    QPromise<Reply> promise;
};

} // namespace

struct ScriptedDiskClient::State
{
    QHash<PanelLocation, ListingSnapshot> listings;
    std::function<bool(const SearchHit &)> keeps = [](const SearchHit &) { return true; };
    bool holding = false;
    QList<std::shared_ptr<HeldCall>> held;
    QList<PanelLocation> requests;

    // Suspends the caller while calls are held; rethrows the error a release gives.
    QCoro::Task<> admit(PanelLocation location, std::stop_token stop)
    {
        // Recorded before the holding check, so a parked call already shows in requests().
        requests.append(location);
        // The flag is read once, on entry: switching holding off lets later calls through but
        // leaves parked ones waiting for their release.
        if (!holding)
            co_return;
        // QPromise can't be copied, so the call is shared by pointer between the list and this
        // suspended frame.
        auto call = std::make_shared<HeldCall>(
            HeldCall{.location = std::move(location), .stop = std::move(stop), .promise = {}});
        call->promise.start();
        const QFuture<Reply> future = call->promise.future();
        held.append(call);
        const Reply reply = co_await future;
        if (reply.error)
            std::rethrow_exception(reply.error);
    }

    ListingSnapshot listing(const PanelLocation &location) const
    {
        const auto found = listings.constFind(location);
        if (found == listings.cend()) {
            ADD_FAILURE() << "no listing scripted for the requested location";
            return {};
        }
        return *found;
    }
};

namespace {

// The state is passed by value into each coroutine, so the frame owns what it uses however
// long the caller keeps it suspended.
QCoro::Task<ListingSnapshot> load(std::shared_ptr<ScriptedDiskClient::State> state,
                                  LoadRequest request, std::stop_token stop)
{
    co_await state->admit(request.location, std::move(stop));
    co_return state->listing(request.location);
}

QCoro::Task<QList<SearchHit>> refresh(std::shared_ptr<ScriptedDiskClient::State> state,
                                      QList<SearchHit> hits, std::stop_token stop)
{
    // A refresh has no location of its own, so it is recorded as a search location that carries
    // the hits. They are copied here because the loop below still needs them.
    co_await state->admit(PanelLocation::search(SearchListing{
                              .directory = {}, .pattern = {}, .returnCursorID = {}, .hits = hits}),
                          std::move(stop));
    QList<SearchHit> kept;
    for (const SearchHit &hit : hits) {
        if (state->keeps(hit))
            kept.append(hit);
    }
    co_return kept;
}

} // namespace

ScriptedDiskClient::ScriptedDiskClient()
    : m_state(std::make_shared<State>())
{}

DiskClient ScriptedDiskClient::client() const
{
    DiskClient client;
    client.load = [state = m_state](LoadRequest request, std::stop_token stop) {
        return load(state, std::move(request), std::move(stop));
    };
    client.refreshSearchHits = [state = m_state](QList<SearchHit> hits, std::stop_token stop) {
        return refresh(state, std::move(hits), std::move(stop));
    };
    return client;
}

void ScriptedDiskClient::setListing(const PanelLocation &location, ListingSnapshot snapshot)
{
    m_state->listings.insert(location, std::move(snapshot));
}

void ScriptedDiskClient::setRefreshRule(std::function<bool(const SearchHit &)> keeps)
{
    m_state->keeps = std::move(keeps);
}

void ScriptedDiskClient::hold(bool holding)
{
    m_state->holding = holding;
}

qsizetype ScriptedDiskClient::heldCount() const
{
    return m_state->held.size();
}

PanelLocation ScriptedDiskClient::heldLocation(qsizetype index) const
{
    return m_state->held.at(index)->location;
}

std::stop_token ScriptedDiskClient::heldStopToken(qsizetype index) const
{
    return m_state->held.at(index)->stop;
}

void ScriptedDiskClient::release(qsizetype index)
{
    fail(index, nullptr);
}

void ScriptedDiskClient::fail(qsizetype index, std::exception_ptr error)
{
    // Taking the call out shifts later indexes down by one: with two held, the second becomes
    // index 0 after the first is released. The index must be below heldCount().
    const std::shared_ptr<HeldCall> call = m_state->held.takeAt(index);
    call->promise.addResult(Reply{.error = std::move(error)});
    call->promise.finish();
}

QList<PanelLocation> ScriptedDiskClient::requests() const
{
    return m_state->requests;
}

} // namespace Bifold::Testing
