/*
 * Joins a model that loads one Markdown file to the widgets that show it. The first show event
 * starts the load; from then on the model's change signals drive three slots, which copy blocks,
 * truncation and error into the list, the note and an error view. The document part and the error
 * view take turns in the outer layout.
 */
#include "MarkdownQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/MarkdownBlockList.h"
#include "QuickViewer/Views/QuickViewerNote.h"

#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

MarkdownQuickViewer::MarkdownQuickViewer(FileURL url, QWidget *parent)
    : MarkdownQuickViewer(std::move(url), &MarkdownQuickViewerReading::contents, parent)
{}

MarkdownQuickViewer::MarkdownQuickViewer(FileURL url, MarkdownQuickViewerModel::Reader reader,
                                         QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<MarkdownQuickViewerModel>(std::move(reader)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The note sits under the list, outside its scrolling, so that it stays in view.
    m_document = new QWidget(this);
    auto *documentLayout = new QVBoxLayout(m_document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_list = new MarkdownBlockList(m_document);
    // The stretch of 1 gives the list the spare height, so the note keeps to its own.
    documentLayout->addWidget(m_list, 1);
    m_note = QuickViewerNote::truncation(m_document);
    m_note->setVisible(false);
    documentLayout->addWidget(m_note);
    layout->addWidget(m_document);
    // Focus given to the viewer lands on the list.
    setFocusProxy(m_list);

    // Connected before any load can start, so no change is missed. The slots take no arguments and
    // read the current value back from the model.
    connect(m_model.get(), &MarkdownQuickViewerModel::blocksChanged, this,
            &MarkdownQuickViewer::showBlocks);
    connect(m_model.get(), &MarkdownQuickViewerModel::isTruncatedChanged, this,
            &MarkdownQuickViewer::showTruncation);
    connect(m_model.get(), &MarkdownQuickViewerModel::errorMessageChanged, this,
            &MarkdownQuickViewer::showError);
}

MarkdownQuickViewer::~MarkdownQuickViewer() = default;

bool MarkdownQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void MarkdownQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event again after being hidden, so the flag keeps the load to the first
    // one.
    if (m_didStartLoading)
        return;
    m_didStartLoading = true;
    // The load runs on by itself; destroying the model stops it.
    (void)m_model->task(m_url);
}

void MarkdownQuickViewer::showBlocks()
{
    m_list->setBlocks(m_model->blocks());
}

void MarkdownQuickViewer::showTruncation()
{
    m_note->setVisible(m_model->isTruncated());
}

void MarkdownQuickViewer::showError()
{
    const std::optional<QString> &message = m_model->errorMessage();
    // The error view is made on the first message and reused for later ones, which only change its
    // title.
    if (message.has_value() && m_unavailable == nullptr) {
        m_unavailable = new ContentUnavailableView(u"doc.text"_s, *message, {}, this);
        layout()->addWidget(m_unavailable);
    } else if (message.has_value()) {
        m_unavailable->setTitle(*message);
    }
    if (m_unavailable != nullptr)
        m_unavailable->setVisible(message.has_value());
    // Clearing the message brings the document back, so one of the two views is visible at a time.
    m_document->setVisible(!message.has_value());
}

} // namespace Bifold
