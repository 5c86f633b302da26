#include "PDFQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/PanelPDFView.h"
#include "QuickViewer/Views/QuickViewerProgress.h"

#include <QStackedLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

PDFQuickViewer::PDFQuickViewer(FileURL url, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<PDFQuickViewerModel>())
{
    m_states = new QStackedLayout(this);
    m_progress = new QuickViewerProgress(this);
    m_states->addWidget(m_progress);
    m_document = new PanelPDFView(this);
    m_states->addWidget(m_document);
    m_unavailable = new ContentUnavailableView(u"doc.richtext"_s, {}, {}, this);
    m_states->addWidget(m_unavailable);
    setFocusProxy(m_document);

    connect(m_model.get(), &PDFQuickViewerModel::documentChanged, this, &PDFQuickViewer::showState);
    connect(m_model.get(), &PDFQuickViewerModel::errorMessageChanged, this,
            &PDFQuickViewer::showState);
}

PDFQuickViewer::~PDFQuickViewer()
{
    // The view renders pages on a thread of its own. Destroying it first waits for a page being
    // drawn and ends that thread, so that the model frees a document nothing reads any more.
    delete m_document;
    m_model.reset();
}

bool PDFQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void PDFQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didStartLoading)
        return;
    m_didStartLoading = true;
    // The load runs on by itself; destroying the model stops it.
    (void)m_model->task(m_url);
}

void PDFQuickViewer::showState()
{
    m_document->showDocument(m_model->document());
    if (const std::optional<QString> &message = m_model->errorMessage()) {
        m_unavailable->setTitle(*message);
        m_states->setCurrentWidget(m_unavailable);
    } else if (m_model->document() == nullptr) {
        m_states->setCurrentWidget(m_progress);
    } else {
        m_states->setCurrentWidget(m_document);
    }
}

} // namespace Bifold
