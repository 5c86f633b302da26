#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPrintDialog;
class QWebEngineProfile;

namespace Bifold {

class HTMLWebView;

// Shows a local HTML page as a browser would, with its own styles, images and scripts, kept to
// its own folder: it reads no file elsewhere and reaches no network. A link the user clicks to
// the web or to mail opens in the desktop's default application; a link to another local file
// shows that file here. The page's window.print() asks for a printer in a window-modal print
// dialog and prints the page (a viewer closed meanwhile finishes the print first). Nothing is
// loaded before the viewer is first shown.
class HTMLQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::html;

    explicit HTMLQuickViewer(FileURL url, QWidget *parent = nullptr);
    ~HTMLQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    // The browser view; none before the viewer is first shown.
    [[nodiscard]] HTMLWebView *webView() const noexcept { return m_webView; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void printPage();
    void endPrinting();

    const FileURL m_url;
    // Released after the browser view is gone (see the destructor).
    std::shared_ptr<QWebEngineProfile> m_profile;
    HTMLWebView *m_webView = nullptr;
    // While a print is asked for or runs.
    QPointer<QPrintDialog> m_printDialog;
    bool m_isPrinting = false;
};

} // namespace Bifold
