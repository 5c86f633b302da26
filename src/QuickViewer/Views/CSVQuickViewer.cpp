/*
 * Builds a widget of three stacked pages (a message, a busy bar, and a table with a note below)
 * and brings up the one that fits the model's state. The first show event starts the model's load.
 * From then on the model's change signals drive everything: one slot copies columns and rows into
 * the table, the other picks the page.
 */
#include "CSVQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/CSVQuickViewerTable.h"
#include "QuickViewer/Views/QuickViewerNote.h"

#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

const QString symbol = u"tablecells"_s;

} // namespace

CSVQuickViewer::CSVQuickViewer(FileURL url, QWidget *parent)
    : CSVQuickViewer(std::move(url), &TextQuickViewerReading::contents, parent)
{}

CSVQuickViewer::CSVQuickViewer(FileURL url, CSVQuickViewerModel::Reader reader, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<CSVQuickViewerModel>(std::move(reader)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_unavailable = new ContentUnavailableView(symbol, {}, {}, m_pages);
    m_pages->addWidget(m_unavailable);

    m_progress = new QWidget(m_pages);
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *indicator = new QProgressBar(m_progress);
    // No range: the bar shows activity without a fraction.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(160);
    progressLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_pages->addWidget(m_progress);

    m_document = new QWidget(m_pages);
    auto *documentLayout = new QVBoxLayout(m_document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_table = new CSVQuickViewerTable(m_document);
    // The stretch factor of 1 gives the table all spare height; the note keeps its own.
    documentLayout->addWidget(m_table, 1);
    m_note = QuickViewerNote::truncation(m_document);
    documentLayout->addWidget(m_note);
    m_pages->addWidget(m_document);
    // Focus given to the viewer lands in the table, whose key handling copies the current cell.
    setFocusProxy(m_table);

    connect(m_model.get(), &CSVQuickViewerModel::columnsChanged, this, &CSVQuickViewer::showTable);
    connect(m_model.get(), &CSVQuickViewerModel::rowsChanged, this, &CSVQuickViewer::showTable);
    // Qt calls slots in the order they were connected, so on columnsChanged the table is filled
    // before its page comes up.
    for (const auto signal :
         {&CSVQuickViewerModel::columnsChanged, &CSVQuickViewerModel::isTruncatedChanged,
          &CSVQuickViewerModel::isLoadingChanged, &CSVQuickViewerModel::errorMessageChanged})
        connect(m_model.get(), signal, this, &CSVQuickViewer::showState);
    // The signals report only later changes, so the first page is chosen here.
    showState();
}

CSVQuickViewer::~CSVQuickViewer() = default;

bool CSVQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void CSVQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didStartLoading)
        return;
    // Show events come again after each hide, so the flag keeps a second one from starting another
    // read.
    m_didStartLoading = true;
    // The load runs on by itself; destroying the model stops it.
    (void)m_model->task(m_url);
}

void CSVQuickViewer::showTable()
{
    m_table->setContents(m_model->columns(), m_model->rows());
}

void CSVQuickViewer::showState()
{
    // The order matters: an error wins over everything, and missing columns count as an empty file
    // only once loading is over. Rows are not checked, so a file with just a title line still
    // shows its table.
    if (const std::optional<QString> &message = m_model->errorMessage()) {
        m_unavailable->setTitle(*message);
        m_pages->setCurrentWidget(m_unavailable);
    } else if (m_model->isLoading()) {
        m_pages->setCurrentWidget(m_progress);
    } else if (m_model->columns().isEmpty()) {
        m_unavailable->setTitle(tr("This file is empty."));
        m_pages->setCurrentWidget(m_unavailable);
    } else {
        m_note->setVisible(m_model->isTruncated());
        m_pages->setCurrentWidget(m_document);
    }
}

} // namespace Bifold
