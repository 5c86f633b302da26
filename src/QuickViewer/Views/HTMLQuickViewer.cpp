#include "HTMLQuickViewer.h"

#include "QuickViewer/Views/HTMLWebView.h"

#include <QPrintDialog>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include <memory>
#include <utility>

namespace Bifold {

namespace {

// Keeps a view that still prints, with the profile its pages need, until the print is done:
// the browser stops the process when a view goes away in the middle of a print.
class FinishingPrint final : public QObject
{
public:
    FinishingPrint(HTMLWebView *view, std::shared_ptr<QWebEngineProfile> profile)
        : m_view(view)
        , m_profile(std::move(profile))
    {
        view->hide();
        view->setParent(nullptr);
        connect(view, &QWebEngineView::printFinished, this, &QObject::deleteLater);
    }

    ~FinishingPrint() override { delete m_view; }

    FinishingPrint(const FinishingPrint &) = delete;
    FinishingPrint &operator=(const FinishingPrint &) = delete;

private:
    HTMLWebView *m_view;
    std::shared_ptr<QWebEngineProfile> m_profile;
};

} // namespace

HTMLQuickViewer::HTMLQuickViewer(FileURL url, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HTMLQuickViewer::~HTMLQuickViewer()
{
    // The view's pages need the profile until they are gone, and a print, the view.
    if (m_isPrinting)
        new FinishingPrint(m_webView, std::move(m_profile));
    else
        delete m_webView;
}

bool HTMLQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void HTMLQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_webView == nullptr) {
        m_profile = HTMLWebView::sharedProfile();
        m_webView = new HTMLWebView(m_profile.get(), this);
        layout()->addWidget(m_webView);
        setFocusProxy(m_webView);
        connect(m_webView, &HTMLWebView::printRequestedByPage, this, &HTMLQuickViewer::printPage);
        connect(m_webView, &QWebEngineView::printFinished, this, &HTMLQuickViewer::endPrinting);
    }
    m_webView->show(m_url);
}

void HTMLQuickViewer::printPage()
{
    // One print at a time, and none from a view that is not on screen.
    if (!m_webView->isVisible() || m_printDialog != nullptr)
        return;
    // The dialog owns the printer and is a child of the view: it lives until the print has
    // finished, and goes with the view, after it.
    m_printDialog = new QPrintDialog(m_webView);
    connect(m_printDialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            m_isPrinting = true;
            m_webView->print(m_printDialog->printer());
        } else {
            endPrinting();
        }
    });
    m_printDialog->setWindowModality(Qt::WindowModal);
    m_printDialog->open();
}

void HTMLQuickViewer::endPrinting()
{
    m_isPrinting = false;
    if (m_printDialog != nullptr)
        m_printDialog->deleteLater();
    m_printDialog = nullptr;
}

} // namespace Bifold
