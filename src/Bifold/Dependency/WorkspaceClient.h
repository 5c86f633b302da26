#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace Bifold {

// The desktop around the program: opening files with applications, opening a folder in a
// terminal and naming applications.
struct WorkspaceClient
{
    // Opens the item with the desktop's default application for its type; false when there is
    // none or it could not be started.
    std::function<QCoro::Task<bool>(FileURL file)> open;
    // Opens the file with the application whose desktop entry lies at `application`; false when
    // it could not be started. Only an entry that loads as an application is accepted, and one
    // whose resolved path lies outside the desktop's application folders
    // ($XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications) only when the user may
    // execute it: an entry's command line is a program, so a downloaded entry runs nothing.
    std::function<QCoro::Task<bool>(FileURL file, FileURL application)> openWith;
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
