#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace Bifold {

// The desktop around the program: opening a folder in a terminal and naming applications.
struct WorkspaceClient
{
    // Whether the terminal could be started with the folder as its working directory.
    std::function<QCoro::Task<bool>(FileURL folder)> openInTerminal;
    // The display name of the application whose desktop entry lies at the URL (the entry's
    // file name without ".desktop" when it cannot be read). Reads one small file.
    std::function<QString(const FileURL &application)> applicationName;

    [[nodiscard]] static WorkspaceClient live();
    [[nodiscard]] static WorkspaceClient preview();
    [[nodiscard]] static WorkspaceClient test();
};

} // namespace Bifold
