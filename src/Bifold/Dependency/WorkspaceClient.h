#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>

#include <functional>

namespace Bifold {

// Opening a folder in a terminal.
struct WorkspaceClient
{
    // Whether the terminal could be started with the folder as its working directory.
    std::function<QCoro::Task<bool>(FileURL folder)> openInTerminal;

    [[nodiscard]] static WorkspaceClient live();
    [[nodiscard]] static WorkspaceClient preview();
    [[nodiscard]] static WorkspaceClient test();
};

} // namespace Bifold
