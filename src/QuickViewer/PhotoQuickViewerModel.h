#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold {

// What the image viewer shows of one file: the decoded picture, or why the file cannot be
// shown. Lives on the main thread; each field notifies only when its value really changes.
class PhotoQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    // Decodes an image file no larger than a bound; the live value is
    // PhotoQuickViewerDecoding::image.
    using Decoder =
        std::function<QCoro::Task<QImage>(FileURL url, QSize bound, std::stop_token stop)>;

    explicit PhotoQuickViewerModel(QObject *parent = nullptr);
    explicit PhotoQuickViewerModel(Decoder decoder, QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~PhotoQuickViewerModel() override;

    // Null until a picture is decoded.
    [[nodiscard]] const QImage &image() const noexcept { return m_image; }
    // When set, the viewer shows this in place of the picture.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // Loads the file: clears what is shown, decodes it no larger than bound (in pixels; empty for
    // no bound) and publishes the picture or the error's message. A cancellation publishes
    // nothing, and neither does a decode that ends after the model was destroyed; what it
    // decoded is dropped. Throws nothing.
    QCoro::Task<> task(FileURL url, QSize bound);

Q_SIGNALS:
    void imageChanged();
    void errorMessageChanged();

private:
    QImage m_image;
    std::optional<QString> m_errorMessage;
    const Decoder m_decoder;
    ObservedChanges<PhotoQuickViewerModel> m_changes;
    std::stop_source m_lifetime;
};

} // namespace Bifold
