/*
 * Loads small pages into the real web engine and checks what they may read, reach, open and print.
 * A page reports through its title, which it sets to "done ..." as its last step, or through
 * evaluate(), which runs a script and waits for the answer. Attempts that should have no effect
 * are watched from outside, by local sockets, by URL handlers standing in for the desktop, or by
 * looking for a visible dialog. The engine works asynchronously, so a check that nothing happened
 * comes after a script round trip, a later event or another load has given it time to happen.
 */
#include "QuickViewer/Views/HTMLQuickViewer.h"

#include "QuickViewer/Views/HTMLWebPage.h"
#include "QuickViewer/Views/HTMLWebView.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;

// Milliseconds, and an upper bound: the waits end as soon as their condition holds.
constexpr int timeout = 20'000;

// Catches what the viewer hands to the desktop for one scheme.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QString &scheme)
        : m_scheme(scheme)
    {
        // While registered, this object receives the scheme's addresses from QDesktopServices, so
        // no real browser opens during a test.
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Handlers are registered for the whole process, so the scheme is given back when the catcher
    // goes.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QStringList urls;

    // Called by name as the URL handler.
    Q_INVOKABLE void open(const QUrl &url)
    {
        // Stored before the signal, so whoever wakes on opened() already finds the address in the
        // list.
        urls.push_back(url.toString());
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    QString m_scheme;
};

// The sizes matter more than the picture: a page reads them back as naturalWidth, which is 0 for
// an image that did not load.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A viewer on screen with its first page loaded.
std::unique_ptr<HTMLQuickViewer> shownViewer(const FileURL &url)
{
    auto viewer = std::make_unique<HTMLQuickViewer>(url);
    viewer->resize(400, 300);
    viewer->show();
    // These checks are non-fatal because googletest's fatal ones return without a value and so do
    // not compile in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    HTMLWebView *view = viewer->webView();
    EXPECT_NE(view, nullptr);
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    EXPECT_TRUE(finished.wait(timeout));
    return viewer;
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // Being optional, it tells "no answer yet" from an answer that is itself an empty QVariant, as
    // for a script that yields undefined.
    std::optional<QVariant> result;
    // The call returns at once and the answer comes through the event loop. That makes evaluating
    // a bare "0" useful as a round trip: by the time it answers, the page has dealt with the
    // script sent before it.
    page->runJavaScript(script, [&](const QVariant &value) { result = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, timeout))
        << script.toStdString();
    return result.value_or(QVariant());
}

// The title the page gives itself once its checks are done ("done ...").
QString waitForDoneTitle(QWebEngineView *view)
{
    // On a timeout the title reached so far is printed, which shows how far the page got.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->title().startsWith(u"done"_s); }, timeout))
        << view->title().toStdString();
    return view->title();
}

QPrintDialog *printDialog()
{
    // Hidden dialogs may still be in this list, so visibility decides; a dialog that has been
    // rejected counts as gone even before it is deleted.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(HTMLQuickViewer, ReadsItsOwnFolderAndNothingElse)
{
    const TestTree tree;
    tree.write("site/style.css", "body { background-color: rgb(1, 2, 3); }");
    tree.write("site/own.png", png(3, 2));
    tree.write("site/note.txt", "own");
    tree.write("sibling/b.png", png(5, 5));
    tree.write("secret.txt", "secret");
    // The script waits for the load event, by which time both images have loaded or failed, so
    // their widths are final. The later steps are chained, so the results always keep the same
    // order.
    tree.write("site/page.html", R"(<!doctype html>
<html><head><link rel="stylesheet" href="style.css"></head><body>
<img id="own" src="own.png"><img id="sibling" src="../sibling/b.png">
<script>
function read(path) {
    return new Promise(function (resolve) {
        var request = new XMLHttpRequest();
        request.onload = function () { resolve(request.responseText); };
        request.onerror = function () { resolve('blocked'); };
        request.open('GET', path);
        request.send();
    });
}
window.addEventListener('load', function () {
    var results = [getComputedStyle(document.body).backgroundColor.replace(/ /g, ''),
                   document.getElementById('own').naturalWidth,
                   document.getElementById('sibling').naturalWidth];
    fetch('../secret.txt').then(function () { return 'fetched'; }, function () { return 'failed'; })
        .then(function (fetched) {
            results.push(fetched);
            return read('note.txt');
        }).then(function (own) {
            results.push(own);
            return read('../secret.txt');
        }).then(function (secret) {
            results.push(secret);
            document.title = 'done ' + results.join(' ');
        });
});
</script></body></html>)");

    const std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("site/page.html"));
    // In order: the stylesheet applied, own.png 3 pixels wide, the sibling's image 0 wide and so
    // not loaded, fetch of the secret failed, note.txt read as "own", and the same kind of request
    // for the secret blocked.
    EXPECT_EQ(waitForDoneTitle(viewer->webView()), u"done rgb(1,2,3) 3 0 failed own blocked"_s);
}

TEST(HTMLQuickViewer, PreviewsShareOneProfileOffTheRecordThatGoesWithTheLast)
{
    const TestTree tree;
    tree.write("page.html", "<!doctype html><p>page</p>");
    // Taken before a viewer is made in this test, so a switch that creating one left behind would
    // show as a difference.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto first = shownViewer(tree.url("page.html"));
    // The browser's switches are not left for the programs Bifold starts.
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    auto second = shownViewer(tree.url("page.html"));
    // The guarded pointer turns null when the profile is deleted, so its lifetime can be followed
    // without owning it.
    const QPointer<QWebEngineProfile> profile = first->webView()->page()->profile();
    EXPECT_EQ(second->webView()->page()->profile(), profile.data());
    EXPECT_TRUE(profile->isOffTheRecord());

    first.reset();
    // The second preview still uses the profile; it has to go with that one, and at once, since no
    // event loop runs before the last check.
    EXPECT_FALSE(profile.isNull());
    second.reset();
    EXPECT_TRUE(profile.isNull());
}

TEST(HTMLQuickViewer, TheContextMenuOffersNoSavingSourceOrInspector)
{
    const TestTree tree;
    tree.write("page.html", "<!doctype html><body style='margin:0'>"
                            "<a href='a.html' style='display:block;height:40px'>link</a>"
                            "<img src='a.png' style='display:block;width:40px;height:40px'>");
    tree.write("a.png", png(40, 40));
    const std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("page.html"));
    HTMLWebView *view = viewer->webView();

    const QList<QWebEnginePage::WebAction> removed{QWebEnginePage::SavePage,
                                                   QWebEnginePage::ViewSource,
                                                   QWebEnginePage::DownloadLinkToDisk,
                                                   QWebEnginePage::DownloadImageToDisk,
                                                   QWebEnginePage::DownloadMediaToDisk,
                                                   QWebEnginePage::InspectElement};
    // The link fills y 0 to 40 and the image 40 to 80, so 20 and 60 hit them and 200 lands on the
    // bare page below.
    for (const int top : {20, 60, 200}) { // a link, an image, the page
        // The engine takes its input in an inner widget, which the view exposes as its focus
        // proxy; clicks have to go there.
        QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, QPoint(20, top));
        QMenu *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
                        menu = shown;
                }
                return menu != nullptr;
            },
            timeout))
            << top;
        // Without this, an empty menu would pass the checks below.
        EXPECT_FALSE(menu->actions().isEmpty()) << top;
        // The menu is searched for the view's own action objects, so the check does not depend on
        // their wording or language.
        for (const QWebEnginePage::WebAction action : removed)
            EXPECT_FALSE(menu->actions().contains(view->pageAction(action)))
                << top << " " << action;
        menu->close();
        // The old menu has to be gone, or the next round would find it and take it for its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, timeout));
    }
}

TEST(HTMLQuickViewer, ReachesNoNetwork)
{
    // Connections are never accepted, so one that arrives stays pending and is seen at the end of
    // the test.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QUdpSocket stun;
    ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
    // The system picks both ports, so the addresses are known only now and are put into the page
    // in place of its ORIGIN and STUN markers.
    const QByteArray origin = "127.0.0.1:" + QByteArray::number(server.serverPort());
    const QByteArray stunServer = "stun:127.0.0.1:" + QByteArray::number(stun.localPort());
    const TestTree tree;
    tree.write("page.html", R"(<!doctype html><html><body>
<img src="http://ORIGIN/image.png">
<link rel="preconnect" href="http://ORIGIN/">
<script>
fetch('http://ORIGIN/fetch').catch(function () {});
navigator.sendBeacon('http://ORIGIN/beacon', 'x');
var results = {};
function note(name, value) {
    results[name] = value;
    if (results.socket && results.peer)
        document.title = 'done ' + results.socket + ' ' + results.peer;
}
var socket = new WebSocket('ws://ORIGIN/');
socket.onopen = function () { note('socket', 'open'); };
socket.onerror = function () { note('socket', 'refused'); };
// WebRTC asks its STUN server over UDP while it gathers candidates.
var peer = new RTCPeerConnection({ iceServers: [{ urls: 'STUN' }] });
peer.onicegatheringstatechange = function () {
    if (peer.iceGatheringState === 'complete')
        note('peer', 'gathered');
};
peer.createDataChannel('x');
peer.createOffer().then(function (offer) { return peer.setLocalDescription(offer); });
</script></body></html>)"_ba.replace("ORIGIN", origin)
                                .replace("STUN", stunServer));

    const std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("page.html"));
    // The title shows that the socket was refused and that candidate gathering ended, so those
    // attempts are over when the sockets are examined. The image, the preconnect, the fetch and
    // the beacon tell the page nothing; for them the proof is the silent server.
    EXPECT_EQ(waitForDoneTitle(viewer->webView()), u"done refused gathered"_s);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(stun.hasPendingDatagrams());
}

// Links at fixed places, so that a click can hit them.
constexpr const char *linksPage = R"(<!doctype html><html><head><style>
body { margin: 0; } a { position: absolute; left: 0; width: 200px; height: 30px; display: block; }
</style></head><body>
<a id="web" href="https://example.com/" style="top: 0">web</a>
<a id="blank" href="https://example.org/" target="_blank" style="top: 40px">blank</a>
<a id="custom" href="bifoldtest:hello" style="top: 80px">custom</a>
<a id="local" href="../other/next.html" style="top: 120px">local</a>
</body></html>)";

void click(HTMLWebView *view, int top)
{
    QWidget *input = view->focusProxy();
    ASSERT_NE(input, nullptr);
    // Links are 30 pixels high, so 15 below the top is the middle: a top of 40 clicks at y 55,
    // inside 40 to 70.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, top + 15));
}

TEST(HTMLQuickViewer, OnlyTheUsersClicksLeaveThePreview)
{
    const TestTree tree;
    tree.write("site/page.html", linksPage);
    UrlCatcher https(u"https"_s);
    UrlCatcher custom(u"bifoldtest"_s);
    // Only https is spied on, since the other catcher is expected to stay empty.
    QSignalSpy opened(&https, &UrlCatcher::opened);

    const std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("site/page.html"));
    HTMLWebView *view = viewer->webView();
    const QUrl shown = view->url();

    // A script's navigations look like clicks to the browser; they go nowhere.
    evaluate(view->page(), u"location.href = 'https://example.net/'; 0"_s);
    evaluate(view->page(), u"document.getElementById('custom').click(); 0"_s);
    evaluate(view->page(), u"document.getElementById('web').click(); 0"_s);
    click(view, 80); // the user's click on a link of an unknown scheme
    // This click follows the one on the custom link, so once its address arrives the earlier click
    // has had its turn, and an empty list means refused, not late.
    click(view, 0);
    ASSERT_TRUE(opened.wait(timeout));
    click(view, 40);
    // Both addresses may have come in during the first wait. wait() answers only to a new signal,
    // so the count is tested first.
    ASSERT_TRUE(opened.count() == 2 || opened.wait(timeout));

    EXPECT_EQ(https.urls, (QStringList{u"https://example.com/"_s, u"https://example.org/"_s}));
    EXPECT_EQ(custom.urls, QStringList());
    EXPECT_EQ(view->url(), shown);
}

TEST(HTMLQuickViewer, AClickedLocalLinkShowsThatFileAndShowingTheFirstAgainKeepsIt)
{
    const TestTree tree;
    tree.write("site/page.html", linksPage);
    tree.write("other/next.html", "<!doctype html><title>done next</title><img src='a.png'>");
    tree.write("other/a.png", png(4, 4));
    const FileURL first = tree.url("site/page.html");

    const std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(first);
    HTMLWebView *view = viewer->webView();
    // Created after the first load has ended, so it records the later navigations alone.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    click(view, 120);
    ASSERT_TRUE(finished.wait(timeout));
    EXPECT_EQ(waitForDoneTitle(view), u"done next"_s);
    // Its folder was granted: its own image loads (the title can come before the picture).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(view->page(), u"document.images[0].naturalWidth"_s).toInt() == 4; },
        timeout));
    // The source stays the file the view was asked to show, while url() follows the links; the
    // next steps rely on that difference.
    EXPECT_EQ(view->sourceURL(), first);

    QSignalSpy started(view, &QWebEngineView::loadStarted);
    // The source is already this file, so nothing may reload, although the view now displays
    // another page.
    view->show(first);
    viewer->hide();
    viewer->show(); // the viewer shows its file again
    // A round trip, so that a load begun by mistake would have had time to announce itself.
    evaluate(view->page(), u"0"_s);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(view->url(), tree.url("other/next.html").toQUrl());

    // Back into the first folder.
    view->back();
    // The same spy serves again, because wait() looks for a signal newer than the one already
    // recorded.
    ASSERT_TRUE(finished.wait(timeout));
    EXPECT_EQ(view->url(), first.toQUrl());
}

constexpr const char *printPage = R"(<!doctype html><html><body>
<iframe srcdoc="<p>frame</p>"></iframe></body></html>)";

TEST(HTMLQuickViewer, TheMainFramePrintsThroughAWindowModalDialog)
{
    const TestTree tree;
    tree.write("page.html", printPage);
    std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("page.html"));
    HTMLWebView *view = viewer->webView();

    // A frame's print() reaches the browser, which is not listened to.
    QSignalSpy browserPrint(view->page(), &QWebEnginePage::printRequested);
    evaluate(view->page(), u"frames[0].print(); 0"_s);
    // The request may have arrived while the script ran, so the count is looked at before waiting.
    ASSERT_TRUE(browserPrint.count() > 0 || browserPrint.wait(timeout));
    // One more round trip lets a dialog appear if the frame's request were to open one.
    evaluate(view->page(), u"0"_s);
    EXPECT_EQ(printDialog(), nullptr);

    evaluate(view->page(), u"print(); 0"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return printDialog() != nullptr; }, timeout));
    QPrintDialog *dialog = printDialog();
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The dialog belongs to the viewer's window, which is what limits its modality to that window.
    EXPECT_EQ(dialog->parentWidget()->window(), viewer.get());
    dialog->reject();
    // Checked with no wait: rejecting hides the dialog at once, so the next search cannot find
    // this one.
    EXPECT_EQ(printDialog(), nullptr);

    // Accepted, the page goes to the printer chosen.
    const QString pdf = Testing::testHome() + u"/page.pdf"_s;
    evaluate(view->page(), u"print(); 0"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return printDialog() != nullptr; }, timeout));
    dialog = printDialog();
    // As if the user chose to print to that file (the dialog applies its fields on accepting).
    const auto printToFile = [&pdf](QPrintDialog *accepting) {
        // The path is held by reference and so must outlive the dialog. The dialog is also the
        // connection's context, which ends the connection with it.
        QObject::connect(accepting, &QDialog::accepted, accepting, [&pdf, accepting] {
            accepting->printer()->setOutputFormat(QPrinter::PdfFormat);
            accepting->printer()->setOutputFileName(pdf);
        });
    };
    printToFile(dialog);
    // In place before accept(), so a print that finishes quickly is not missed.
    QSignalSpy printed(view, &QWebEngineView::printFinished);
    dialog->accept();
    ASSERT_TRUE(printed.wait(timeout));
    // The first argument of the first signal tells whether printing succeeded.
    EXPECT_TRUE(printed.at(0).at(0).toBool());
    EXPECT_TRUE(Testing::readFile(pdf.toUtf8()).startsWith("%PDF"));

    // Closed while it prints: the print still finishes.
    evaluate(view->page(), u"print(); 0"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return printDialog() != nullptr; }, timeout));
    // The file from the first print is removed, so the last check can pass only on what the second
    // print writes.
    QFile::remove(pdf);
    printToFile(printDialog());
    QSignalSpy printedAfterClosing(view, &QWebEngineView::printFinished);
    printDialog()->accept();
    // The spy watches the view, so a signal after this line means that the view outlives its
    // viewer until the job is done.
    viewer.reset();
    ASSERT_TRUE(printedAfterClosing.wait(timeout));
    EXPECT_TRUE(Testing::readFile(pdf.toUtf8()).startsWith("%PDF"));
}

TEST(HTMLQuickViewer, AViewerNotOnScreenOrGonePrintsNothing)
{
    const TestTree tree;
    tree.write("page.html", printPage);
    std::unique_ptr<HTMLQuickViewer> viewer = shownViewer(tree.url("page.html"));
    QWebEnginePage *page = viewer->webView()->page();

    viewer->hide();
    evaluate(page, u"print(); 0"_s);
    // The hidden viewer's page still ran print(), so a second round trip gives a dialog time to
    // appear before its absence is checked.
    evaluate(page, u"0"_s);
    EXPECT_EQ(printDialog(), nullptr);

    viewer->show();
    // Not waited for: the viewer is destroyed on the next line while the request is still on its
    // way.
    page->runJavaScript(u"print()"_s);
    viewer.reset();
    // Another preview's whole load gives the message time to arrive.
    const std::unique_ptr<HTMLQuickViewer> other = shownViewer(tree.url("page.html"));
    evaluate(other->webView()->page(), u"0"_s);
    EXPECT_EQ(printDialog(), nullptr);
}

} // namespace
} // namespace Bifold

#include "HTMLQuickViewerTests.moc"
