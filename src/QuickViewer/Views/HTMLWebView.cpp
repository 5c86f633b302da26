#include "HTMLWebView.h"

#include "QuickViewer/Views/HTMLWebPage.h"

#include <QByteArray>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

namespace Bifold {

namespace {

// WebRTC reaches the network on its own paths (a STUN server over UDP), which no request
// filter sees; without UDP and with no proxy, a page has no way out. The browser reads its
// switches from the environment once, when its first profile is made (this viewer is the
// program's only user of it), and the variable is put back at once, so that the programs
// Bifold starts do not inherit it.
std::unique_ptr<QWebEngineProfile> makeProfileWithoutWebRTCNetwork()
{
    const char *const variable = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray previous = qgetenv(variable);
    qputenv(variable, previous + (previous.isEmpty() ? "" : " ") +
                          "--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    // A profile without a storage name is off the record.
    auto profile = std::make_unique<QWebEngineProfile>();
    if (wasSet)
        qputenv(variable, previous);
    else
        qunsetenv(variable);
    return profile;
}

void configure(QWebEngineProfile &profile)
{
    QWebEngineSettings &settings = *profile.settings();
    settings.setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    settings.setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // A scheme the browser does not know would go to the desktop's handler for it.
    settings.setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
}

} // namespace

std::shared_ptr<QWebEngineProfile> HTMLWebView::sharedProfile()
{
    static std::weak_ptr<QWebEngineProfile> shared;
    if (std::shared_ptr<QWebEngineProfile> profile = shared.lock())
        return profile;
    std::shared_ptr<QWebEngineProfile> profile = makeProfileWithoutWebRTCNetwork();
    configure(*profile);
    shared = profile;
    return profile;
}

HTMLWebView::HTMLWebView(QWebEngineProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new HTMLWebPage(profile, this))
{
    setPage(m_page);
    connect(m_page, &HTMLWebPage::printRequestedByPage, this, &HTMLWebView::printRequestedByPage);
}

HTMLWebView::~HTMLWebView() = default;

void HTMLWebView::show(const FileURL &url)
{
    if (m_sourceURL == url)
        return;
    m_sourceURL = url;
    m_page->loadFile(url.toQUrl(), url.deletingLastPathComponent());
}

bool HTMLWebView::event(QEvent *event)
{
    // The browser draws into a child widget made after the first load (and again when its
    // render process is replaced); that is the one that gets the user's input.
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool HTMLWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        m_page->noteUserInput();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_page->noteUserInput();
    }
    return QWebEngineView::eventFilter(watched, event);
}

void HTMLWebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (const QWebEnginePage::WebAction action :
         {QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::DownloadLinkToDisk,
          QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
          QWebEnginePage::InspectElement})
        menu->removeAction(pageAction(action));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace Bifold
