#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelDragKind.h"

#include <QString>

#include <optional>

namespace Bifold {

// Where a drop onto a panel would land. Without a highlighted row the drop lands in the shown
// folder and the panel as a whole is highlighted.
struct PanelDropProposal
{
    FileURL destination;
    std::optional<QString> highlightRowID;
    PanelDragKind kind = PanelDragKind::copy;

    friend bool operator==(const PanelDropProposal &, const PanelDropProposal &) = default;
};

} // namespace Bifold
