/*
 * Runs the decoding of one picture and publishes the result. A load clears the picture and the
 * message, suspends in the decoder, then fills one of the two. The decoder is passed in at
 * construction, so another function with the same signature can take its place.
 */
#include "PhotoQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "QuickViewer/PhotoQuickViewerDecoding.h"
#include "QuickViewer/ViewerLoad.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

PhotoQuickViewerModel::PhotoQuickViewerModel(QObject *parent)
    : PhotoQuickViewerModel(&PhotoQuickViewerDecoding::image, parent)
{}

PhotoQuickViewerModel::PhotoQuickViewerModel(Decoder decoder, QObject *parent)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_changes(this,
                {&PhotoQuickViewerModel::imageChanged, &PhotoQuickViewerModel::errorMessageChanged})
{}

PhotoQuickViewerModel::~PhotoQuickViewerModel()
{
    // Reaches a running task through the token it took from this source.
    m_lifetime.request_stop();
}

QCoro::Task<> PhotoQuickViewerModel::task(FileURL url, QSize bound)
{
    m_changes.assign(m_image, QImage(), &PhotoQuickViewerModel::imageChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &PhotoQuickViewerModel::errorMessageChanged);
    // Announced once both fields are cleared, so a listener reading either finds nothing left from
    // the previous file.
    m_changes.announce();

    const std::stop_token stop = m_lifetime.get_token();
    // The decoder is copied into the frame: the model may be gone when the decode returns.
    const Decoder decoder = m_decoder;
    std::optional<ViewerLoad<QImage>> loaded = co_await settleViewerLoad(
        decoder(std::move(url), bound, stop), QPointer<QObject>(this), stop);
    // No result means there is nothing to publish and perhaps no model left, so return without
    // using a member.
    if (!loaded)
        co_return;
    if (loaded->failure) {
        m_changes.assign(m_errorMessage, localizedDescription(loaded->failure),
                         &PhotoQuickViewerModel::errorMessageChanged);
    } else {
        // The contents are read only on this branch, where no failure was reported.
        m_changes.assign(m_image, std::move(*loaded->contents),
                         &PhotoQuickViewerModel::imageChanged);
    }
    m_changes.announce();
}

} // namespace Bifold
