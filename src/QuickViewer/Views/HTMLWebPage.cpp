#include "HTMLWebPage.h"

#include "QuickViewer/HTMLNavigationPolicy.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonValue>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace Policy = HTMLNavigationPolicy;

// Blocks every request outside the granted folders. WebKit's "read access to a folder" has no
// counterpart in this browser, and a page from the disk must not tell a server that it was
// opened: the request filter sees stylesheets, scripts, images, fetches, frames, navigations
// and WebSockets alike, on the main thread, and judges them by their URL alone.
class HTMLRequestFilter final : public QWebEngineUrlRequestInterceptor
{
public:
    HTMLRequestFilter(const std::vector<FileURL> &grantedFolders, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_grantedFolders(grantedFolders)
    {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        info.block(!Policy::allowsRequest(info.requestUrl(), m_grantedFolders));
    }

private:
    const std::vector<FileURL> &m_grantedFolders;
};

namespace {

// The object behind the page's `window.print`, published to the page's script under the name
// "quickViewerPrint". The message's body is ignored.
class PrintBridge final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void postMessage(const QJsonValue &body)
    {
        Q_UNUSED(body);
        Q_EMIT messagePosted();
    }

Q_SIGNALS:
    void messagePosted();
};

// The page's script side of the bridge, run before any script of the page's own in the main
// frame only (a frame's own print() reaches the browser's print request, which is ignored).
// It keeps the channel's client to itself and makes window.print post the message, remembering
// a call made before the channel is up.
QString bridgeScriptSource()
{
    static const QString source = [] {
        QFile file(u":/qtwebchannel/qwebchannel.js"_s);
        const bool opened = file.open(QIODevice::ReadOnly);
        Q_ASSERT_X(opened, "HTMLWebPage", "Qt's web channel script is missing");
        const QString channel = QString::fromUtf8(file.readAll());
        return u"(function () {\n"_s + channel + uR"(
    var bridge = null;
    var pending = false;
    window.print = function () {
        if (bridge !== null)
            bridge.postMessage(null);
        else
            pending = true;
    };
    function connect() {
        if (typeof qt === 'undefined' || !qt.webChannelTransport)
            return false;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.quickViewerPrint;
            if (pending) {
                pending = false;
                bridge.postMessage(null);
            }
        });
        return true;
    }
    if (!connect())
        document.addEventListener('DOMContentLoaded', connect, { once: true });
})();
)"_s;
    }();
    return source;
}

Policy::NavigationType policyType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return Policy::NavigationType::linkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return Policy::NavigationType::typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return Policy::NavigationType::formSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return Policy::NavigationType::backForward;
    case QWebEnginePage::NavigationTypeReload:
        return Policy::NavigationType::reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return Policy::NavigationType::redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return Policy::NavigationType::other;
}

// A window the page opened (a link with target="_blank", window.open). It is never shown: its
// first navigation is decided as a link of the page that opened it, and it goes away.
class PopupPage final : public QWebEnginePage
{
public:
    PopupPage(HTMLWebPage *opener, QWebEngineUrlRequestInterceptor *requestFilter)
        : QWebEnginePage(opener->profile(), opener)
        , m_opener(opener)
    {
        // Whatever the opener writes into the new window is filtered like its own requests.
        setUrlRequestInterceptor(requestFilter);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame || m_didNavigate)
            return false;
        m_didNavigate = true;
        Q_UNUSED(type);
        (void)m_opener->handleNavigation(url, NavigationTypeLinkClicked);
        deleteLater();
        return false;
    }

private:
    HTMLWebPage *m_opener;
    bool m_didNavigate = false;
};

} // namespace

HTMLWebPage::HTMLWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_requestFilter(new HTMLRequestFilter(m_grantedFolders, this))
{
    setUrlRequestInterceptor(m_requestFilter);

    QWebEngineScript bridgeScript;
    bridgeScript.setName(u"quickViewerPrint"_s);
    bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridgeScript.setWorldId(QWebEngineScript::MainWorld);
    bridgeScript.setRunsOnSubFrames(false);
    bridgeScript.setSourceCode(bridgeScriptSource());
    scripts().insert(bridgeScript);

    auto *channel = new QWebChannel(this);
    auto *bridge = new PrintBridge(channel);
    channel->registerObject(u"quickViewerPrint"_s, bridge);
    setWebChannel(channel, QWebEngineScript::MainWorld);
    connect(bridge, &PrintBridge::messagePosted, this, &HTMLWebPage::printRequestedByPage);
    // A frame's print() asks the browser to print; printRequested is deliberately not connected.
}

HTMLWebPage::~HTMLWebPage() = default;

void HTMLWebPage::loadFile(const QUrl &url, const FileURL &folder)
{
    grant(folder);
    load(url);
}

void HTMLWebPage::noteUserInput() noexcept
{
    m_userInput.noteInput(HTMLUserInput::Clock::now());
}

bool HTMLWebPage::handleNavigation(const QUrl &url, NavigationType type)
{
    const Policy::UserActivation activation =
        type == NavigationTypeLinkClicked ? m_userInput.takeActivation(HTMLUserInput::Clock::now())
                                          : Policy::UserActivation::none;
    const Policy::Decision decision =
        Policy::decide(url, policyType(type), activation, m_grantedFolders);
    switch (decision.verdict) {
    case Policy::Verdict::allow:
        return true;
    case Policy::Verdict::refuse:
        return false;
    case Policy::Verdict::openOutside:
        // After this navigation has been refused.
        QTimer::singleShot(0, this, [url] { QDesktopServices::openUrl(url); });
        return false;
    case Policy::Verdict::loadWithFolder:
        QTimer::singleShot(0, this,
                           [this, url, folder = decision.folder] { loadFile(url, folder); });
        return false;
    }
    return false;
}

bool HTMLWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(isMainFrame);
    return handleNavigation(url, type);
}

QWebEnginePage *HTMLWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    return new PopupPage(this, m_requestFilter);
}

void HTMLWebPage::grant(const FileURL &folder)
{
    if (std::ranges::find(m_grantedFolders, folder) == m_grantedFolders.end())
        m_grantedFolders.push_back(folder);
}

} // namespace Bifold

#include "HTMLWebPage.moc"
