#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/HTMLUserInput.h"

#include <QWebEnginePage>

#include <vector>

class QWebEngineProfile;

namespace Bifold {

class HTMLRequestFilter;

// The page of an HTML preview. It may read files only in the folders granted to it, reaches no
// network, and decides every navigation with HTMLNavigationPolicy: links the user activated to
// the web or to mail open in the desktop's default application, a link to a local file
// elsewhere loads that file with its folder granted, and the rest stays inside or is refused.
// A new window the page asks for is never shown: its first navigation is decided as a link of
// this page. `window.print()` in the main frame emits printRequestedByPage().
class HTMLWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    HTMLWebPage(QWebEngineProfile *profile, QObject *parent);
    ~HTMLWebPage() override;

    // Grants the folder (with a trailing "/") and loads the file in this page.
    void loadFile(const QUrl &url, const FileURL &folder);

    [[nodiscard]] const std::vector<FileURL> &grantedFolders() const noexcept
    {
        return m_grantedFolders;
    }

    // The view got a mouse release, Return or Enter: the next link navigation within a second
    // is the user's.
    void noteUserInput() noexcept;

    // Decides a navigation of this page, or of a window it opened, and carries out what the
    // decision asks beyond allowing or refusing. Returns whether to follow it.
    bool handleNavigation(const QUrl &url, NavigationType type);

Q_SIGNALS:
    void printRequestedByPage();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void grant(const FileURL &folder);

    std::vector<FileURL> m_grantedFolders;
    HTMLUserInput m_userInput;
    HTMLRequestFilter *m_requestFilter = nullptr;
};

} // namespace Bifold
