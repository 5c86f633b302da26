/*
 * Runs the loading of one PDF and publishes the result. A load first clears the message and the
 * document, then suspends while the file is opened, and finally sets one of the two. Changes are
 * recorded first and announced afterwards, so listeners read the new state.
 */
#include "PDFQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "QuickViewer/PDFQuickViewerOpening.h"
#include "QuickViewer/ViewerLoad.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

PDFQuickViewerModel::PDFQuickViewerModel(QObject *parent)
    : QObject(parent)
    , m_changes(this,
                {&PDFQuickViewerModel::documentChanged, &PDFQuickViewerModel::errorMessageChanged})
{}

PDFQuickViewerModel::~PDFQuickViewerModel()
{
    m_lifetime.request_stop();
}

void PDFQuickViewerModel::setDocument(std::unique_ptr<QPdfDocument> document)
{
    if (document.get() == m_document.get())
        return;
    std::swap(m_document, document);
    m_changes.markChanged(&PDFQuickViewerModel::documentChanged);
    m_changes.announce();
    // document now holds the old one, freed here.
}

QCoro::Task<> PDFQuickViewerModel::task(FileURL url)
{
    m_changes.assign(m_errorMessage, std::nullopt, &PDFQuickViewerModel::errorMessageChanged);
    setDocument(nullptr);
    // With no document held, setDocument returns before announcing, so a cleared message needs
    // this call.
    m_changes.announce();

    // The token is a local copy that shares the stop state, so it stays usable after the model and
    // its stop source are destroyed.
    const std::stop_token stop = m_lifetime.get_token();
    // A document opened for a cancelled load is freed as the load settles.
    std::optional<ViewerLoad<std::unique_ptr<QPdfDocument>>> loaded = co_await settleViewerLoad(
        PDFQuickViewerOpening::document(std::move(url), stop), QPointer<QObject>(this), stop);
    // The model may be gone here, so no member may be touched.
    if (!loaded)
        co_return;
    if (loaded->failure) {
        m_changes.assign(m_errorMessage, localizedDescription(loaded->failure),
                         &PDFQuickViewerModel::errorMessageChanged);
        m_changes.announce();
    } else {
        setDocument(std::move(*loaded->contents));
    }
}

} // namespace Bifold
