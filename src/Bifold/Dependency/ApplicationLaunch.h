#pragma once

#include <QByteArray>

namespace Bifold {

// Launching other applications through GIO, for the workspace client. Each reads small files
// (MIME data, desktop entries) and starts a process: call them on a worker thread.
//
// URIs are file: URIs percent-encoded from a path's exact bytes, so names that are not valid
// UTF-8 reach the application unchanged.

// Opens the URI with the default application for its content type.
[[nodiscard]] bool launchDefaultApplication(const QByteArray &uri);

// Opens the URI with the application of the desktop entry when the entry is trusted: it loads
// as an application, and when its resolved path lies outside $XDG_DATA_HOME/applications and
// every $XDG_DATA_DIRS/applications, the user may execute the file (as desktops ask of a
// launcher found elsewhere), since the entry's command line is a program of the entry's
// author. False, with nothing started, otherwise.
[[nodiscard]] bool launchDesktopEntry(const QByteArray &desktopEntryPath, const QByteArray &uri);

} // namespace Bifold
