/*
 * Shows one of three pages in a stacked layout: a busy bar, the tree with its notes, or a message.
 * Construction builds only the busy page; the first show event creates the model and the other two
 * pages, then starts the load. From then on the model's change signals lead to one slot, which
 * rereads the model and picks the page.
 */
#include "XMLQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/TextQuickViewerReading.h"
#include "QuickViewer/Views/QuickViewerNote.h"
#include "QuickViewer/Views/XMLTreeView.h"

#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

XMLQuickViewer::XMLQuickViewer(FileURL url, QWidget *parent)
    : XMLQuickViewer(std::move(url), &TextQuickViewerReading::contents, parent)
{}

XMLQuickViewer::XMLQuickViewer(FileURL url, XMLQuickViewerModel::Reader reader, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_reader(std::move(reader))
{
    m_pages = new QStackedLayout(this);

    // The busy state, shown until the model says otherwise.
    m_busy = new QWidget(this);
    auto *busyLayout = new QVBoxLayout(m_busy);
    auto *indicator = new QProgressBar(m_busy);
    // An empty range makes QProgressBar show a moving busy bar rather than a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(160);
    busyLayout->addStretch(1);
    busyLayout->addWidget(indicator, 0, Qt::AlignCenter);
    busyLayout->addStretch(1);
    // A stacked layout makes its first widget current, so this page shows without being selected.
    m_pages->addWidget(m_busy);
}

// Members are destroyed before ~QWidget deletes the children, so without the explicit delete the
// tree would outlive m_model, whose rows it shows.
XMLQuickViewer::~XMLQuickViewer()
{
    m_stop.request_stop();
    // The list goes before the rows it shows.
    delete m_tree;
}

bool XMLQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void XMLQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The model doubles as the "already started" flag, so hiding and showing again does not
    // reload.
    if (m_model)
        return;
    // The signals are connected before the load starts, so no change it makes goes unseen.
    makeModel();
    // The load runs on by itself; destroying the viewer stops it.
    (void)m_model->task(m_url, m_stop.get_token());
}

void XMLQuickViewer::makeModel()
{
    m_model = std::make_unique<XMLQuickViewerModel>(m_reader);

    m_tree = new QWidget(this);
    auto *treeLayout = new QVBoxLayout(m_tree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    m_list = new XMLTreeView(m_model.get(), m_tree);
    treeLayout->addWidget(m_list, 1);
    m_truncationNote = QuickViewerNote::truncation(m_tree);
    treeLayout->addWidget(m_truncationNote);
    m_repairNote = new QuickViewerNote(tr("Unescaped & characters are shown as text."), m_tree);
    treeLayout->addWidget(m_repairNote);
    m_pages->addWidget(m_tree);

    m_unavailable = new ContentUnavailableView(u"doc.text"_s, {}, {}, this);
    m_pages->addWidget(m_unavailable);
    setFocusProxy(m_list);

    for (const auto signal :
         {&XMLQuickViewerModel::isLoadingChanged, &XMLQuickViewerModel::errorMessageChanged,
          &XMLQuickViewerModel::isTruncatedChanged, &XMLQuickViewerModel::didRepairEntitiesChanged})
        connect(m_model.get(), signal, this, &XMLQuickViewer::showState);
    showState();
}

void XMLQuickViewer::showState()
{
    // An error is checked first, so it wins even while the model still reports loading.
    const std::optional<QString> &message = m_model->errorMessage();
    if (message) {
        m_unavailable->setTitle(*message);
        m_pages->setCurrentWidget(m_unavailable);
        return;
    }
    if (m_model->isLoading()) {
        m_pages->setCurrentWidget(m_busy);
        return;
    }
    m_truncationNote->setVisible(m_model->isTruncated());
    m_repairNote->setVisible(m_model->didRepairEntities());
    m_pages->setCurrentWidget(m_tree);
}

} // namespace Bifold
