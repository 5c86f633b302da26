#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QUrl>

#include <span>

namespace Bifold::HTMLNavigationPolicy {

// What the HTML viewer lets a previewed page do. A preview shows a file from the user's disk,
// which is outside input: it reads files only under the folders granted to it (the shown
// file's, then that of each file the user opened by a link), reaches no network at all, and
// leaves the viewer only when the user clicked a link to the web or to mail.

// How a navigation came about, as the browser reports it.
enum class NavigationType {
    linkClicked,
    typed,
    formSubmitted,
    backForward,
    reload,
    redirect,
    other
};

// Whether the user's own input (a click, Return or Enter) led to a link navigation. The
// browser reports a script's `location.href = ...` or `element.click()` as a link click too.
enum class UserActivation { none, userInput };

enum class Verdict {
    allow,          // followed inside the viewer
    refuse,         // the page stays as it is
    openOutside,    // refused here, handed to the user's default browser or mail application
    loadWithFolder, // refused as asked; the viewer grants `folder` and loads the file itself
};

struct Decision
{
    Verdict verdict = Verdict::refuse;
    // The folder to grant for loadWithFolder (with a trailing "/"); empty otherwise.
    FileURL folder;

    friend bool operator==(const Decision &, const Decision &) = default;
};

// The answer for a navigation of the page or one of its frames. A link the user activated goes
// out for http, https and mailto (in any letter case), and a local file anywhere is loaded with
// its folder granted; every other navigation is followed only when it stays inside (see
// allowsRequest), so a script, a refresh or a form cannot leave the granted folders, start a
// URL handler of the desktop or show an error page in place of the preview.
[[nodiscard]] Decision decide(const QUrl &url, NavigationType type, UserActivation activation,
                              std::span<const FileURL> grantedFolders);

// Whether the page may load the URL (a stylesheet, script, image, fetch, frame, WebSocket or
// navigation): data:, blob: and about: URLs, and file: URLs on this machine whose path,
// with "." and ".." applied, lies in or under a granted folder. Everything else is blocked:
// http, https, ws, wss, ftp, other schemes, and files elsewhere. A symbolic link inside a
// granted folder is judged by its own path, not by where it points.
[[nodiscard]] bool allowsRequest(const QUrl &url, std::span<const FileURL> grantedFolders);

} // namespace Bifold::HTMLNavigationPolicy
