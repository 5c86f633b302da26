#pragma once

#include "Settings/AppIconChoice.h"

#include <functional>

namespace Bifold {

// Changing the application icon. Found in the dependency container as
// Dependencies::current().value<AppIconClient>().
struct AppIconClient
{
    // Applies a choice. The function may be passed between threads; the live value must be
    // called on the main thread and ends the process otherwise.
    std::function<void(AppIconChoice)> apply;

    // Runs applyAppIcon with the executable's GIO custom icon.
    [[nodiscard]] static AppIconClient live();
    // Does nothing.
    [[nodiscard]] static AppIconClient preview();
    // Reports the unimplemented call "AppIconClient.apply".
    [[nodiscard]] static AppIconClient test();
};

} // namespace Bifold
