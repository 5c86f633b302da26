#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"

#include <QCoroTask>
#include <QObject>
#include <QPdfDocument>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Bifold {

// What the PDF viewer shows of one file: the opened document, or why the file cannot be shown.
// Lives on the main thread; the document notifies when it is replaced by another object, the
// message when its text changes.
class PDFQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    explicit PDFQuickViewerModel(QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~PDFQuickViewerModel() override;

    // Owned by the model; null until a document is opened. A view showing it lets go of it
    // before the model is destroyed.
    [[nodiscard]] QPdfDocument *document() const noexcept { return m_document.get(); }
    // When set, the viewer shows this in place of the document.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // Loads the file: clears what is shown, opens the document off the main thread and
    // publishes it or "This file is not a PDF.". A cancellation publishes nothing, and neither
    // does an opening that ends after the model was destroyed; the document it opened is
    // freed. Throws nothing.
    QCoro::Task<> task(FileURL url);

Q_SIGNALS:
    void documentChanged();
    void errorMessageChanged();

private:
    // Replaces the document; the old one is freed only after the change was announced, so that
    // a view never holds a freed document.
    void setDocument(std::unique_ptr<QPdfDocument> document);

    std::unique_ptr<QPdfDocument> m_document;
    std::optional<QString> m_errorMessage;
    ObservedChanges<PDFQuickViewerModel> m_changes;
    std::stop_source m_lifetime;
};

} // namespace Bifold
