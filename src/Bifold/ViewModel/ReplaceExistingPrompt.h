#pragma once

#include "Bifold/ViewModel/ReplacementVerb.h"

#include <QString>

namespace Bifold {

// The question asked when an item of the same name already exists in the destination.
struct ReplaceExistingPrompt
{
    QString name;
    bool offersReplaceAll = false;
    ReplacementVerb verb = ReplacementVerb::copying;

    // `An item named "x" already exists in this location. Do you want to replace it with the
    // one you're copying?`, the name with its control characters made visible.
    [[nodiscard]] QString message() const;

    friend bool operator==(const ReplaceExistingPrompt &, const ReplaceExistingPrompt &) = default;
};

} // namespace Bifold
