#include "HTMLQuickViewer.h"

#include "QuickViewer/Views/HTMLWebView.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include <utility>

namespace Bifold {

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
    // The view may still print with the printer, and its pages need the profile until they
    // are gone: the view (with its pages and the print dialog) goes first.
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
        connect(m_webView, &QWebEngineView::printFinished, this, [this] {
            m_isPrinting = false;
            releasePrinterWhenIdle();
        });
    }
    m_webView->show(m_url);
}

void HTMLQuickViewer::printPage()
{
    // One print at a time, and none from a view that is not on screen.
    if (!m_webView->isVisible() || m_printer != nullptr)
        return;
    m_printer = std::make_unique<QPrinter>();
    m_printDialog = new QPrintDialog(m_printer.get(), m_webView);
    connect(m_printDialog, &QDialog::finished, this, [this](int result) {
        m_printDialog->deleteLater();
        if (result == QDialog::Accepted) {
            m_isPrinting = true;
            m_webView->print(m_printer.get());
        }
    });
    connect(m_printDialog, &QObject::destroyed, this, &HTMLQuickViewer::releasePrinterWhenIdle);
    m_printDialog->setWindowModality(Qt::WindowModal);
    m_printDialog->open();
}

void HTMLQuickViewer::releasePrinterWhenIdle()
{
    if (m_printDialog == nullptr && !m_isPrinting)
        m_printer.reset();
}

} // namespace Bifold
