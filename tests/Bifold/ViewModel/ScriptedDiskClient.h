#pragma once

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Listing/PanelLocation.h"

#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace Bifold::Testing {

// A disk client whose loads and search refreshes the test scripts. A load answers with the
// listing set for its location (a test failure when none is set); refreshing search hits keeps
// the hits that the refresh rule keeps (all of them by default). While held, every call waits
// until the test releases it, in any order. Other operations are not set.
class ScriptedDiskClient
{
public:
    ScriptedDiskClient();

    [[nodiscard]] DiskClient client() const;

    void setListing(const PanelLocation &location, ListingSnapshot snapshot);
    void setRefreshRule(std::function<bool(const SearchHit &)> keeps);

    void hold(bool holding);
    // Calls waiting for release, in the order they were made.
    [[nodiscard]] qsizetype heldCount() const;
    [[nodiscard]] PanelLocation heldLocation(qsizetype index) const;
    [[nodiscard]] std::stop_token heldStopToken(qsizetype index) const;
    // Answers a held call as it would have been answered at once, or with an error. The
    // caller resumes from the event loop.
    void release(qsizetype index);
    void fail(qsizetype index, std::exception_ptr error);

    // Every load and refresh made so far, held or not.
    [[nodiscard]] QList<PanelLocation> requests() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Bifold::Testing
