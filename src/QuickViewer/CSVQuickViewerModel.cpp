/*
 * Loads a CSV file in two waits, one for the text and one for parsing it on a worker, and
 * publishes the outcome in a single announcement. task() first puts the fields into the loading
 * state, then works on locals until both waits are over, and returns to the members only once it
 * knows the model still exists. The destructor's stop request reaches both steps through the token
 * of m_lifetime.
 */
#include "CSVQuickViewerModel.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/CSVQuickViewerParsing.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

CSVQuickViewerModel::CSVQuickViewerModel(QObject *parent)
    : CSVQuickViewerModel(&TextQuickViewerReading::contents, parent)
{}

CSVQuickViewerModel::CSVQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{}

CSVQuickViewerModel::~CSVQuickViewerModel()
{
    m_lifetime.request_stop();
}

QCoro::Task<> CSVQuickViewerModel::task(FileURL url)
{
    m_changes.assign(m_columns, QList<CSVColumn>(), &CSVQuickViewerModel::columnsChanged);
    m_changes.assign(m_rows, QList<CSVRow>(), &CSVQuickViewerModel::rowsChanged);
    m_changes.assign(m_isTruncated, false, &CSVQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_isLoading, true, &CSVQuickViewerModel::isLoadingChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &CSVQuickViewerModel::errorMessageChanged);
    m_changes.announce();

    const QPointer<CSVQuickViewerModel> self(this);
    // The token shares the stop state, so it stays readable after the model and its source are
    // gone.
    const std::stop_token stop = m_lifetime.get_token();
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    std::optional<CSVQuickViewerContents> table;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        TextQuickViewerContents text = co_await reader(std::move(url), stop);
        // A reader may finish normally although a stop came meanwhile; this check avoids starting
        // the parse for nothing.
        throwIfCancelled(stop);
        // The text moves into the closure, so the parser reads it there without relying on the
        // model. The stop is checked again because time may pass before a worker runs it.
        table = co_await runOnWorker([text = std::move(text), stop] {
            throwIfCancelled(stop);
            return CSVQuickViewerParsing::contents(text.text, text.isTruncated);
        });
    } catch (const OperationCancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled load leaves the model loading, as it was.
    if (cancelled || !self || stop.stop_requested())
        co_return;
    if (failure) {
        m_changes.assign(m_errorMessage, localizedDescription(failure),
                         &CSVQuickViewerModel::errorMessageChanged);
    } else {
        // Without a failure or a cancellation both waits have completed, so the table holds a
        // value here.
        m_changes.assign(m_columns, std::move(table->columns),
                         &CSVQuickViewerModel::columnsChanged);
        m_changes.assign(m_rows, std::move(table->rows), &CSVQuickViewerModel::rowsChanged);
        m_changes.assign(m_isTruncated, table->isTruncated,
                         &CSVQuickViewerModel::isTruncatedChanged);
    }
    // Goes out with the table or the message, so listeners do not see loading end with neither in
    // place.
    m_changes.assign(m_isLoading, false, &CSVQuickViewerModel::isLoadingChanged);
    m_changes.announce();
}

} // namespace Bifold
