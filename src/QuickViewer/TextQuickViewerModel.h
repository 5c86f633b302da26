#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "QuickViewer/TextQuickViewerReading.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold {

// What the text viewer shows of one file: the text, whether it is only the file's first MiB,
// or why the file cannot be shown. Lives on the main thread; each field notifies only when its
// value really changes, the text before the truncation flag.
class TextQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    // Reads the start of a file as text; the live value is TextQuickViewerReading::contents.
    using Reader =
        std::function<QCoro::Task<TextQuickViewerContents>(FileURL url, std::stop_token stop)>;

    explicit TextQuickViewerModel(QObject *parent = nullptr);
    explicit TextQuickViewerModel(Reader reader, QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~TextQuickViewerModel() override;

    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    [[nodiscard]] bool isTruncated() const noexcept { return m_isTruncated; }
    // When set, the viewer shows this in place of the text.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // Loads the file: clears what is shown, reads, and publishes the text and then the
    // truncation flag, or the error's message. A cancellation publishes nothing, and neither does
    // a read that ends after the model was destroyed. Throws nothing.
    QCoro::Task<> task(FileURL url);

Q_SIGNALS:
    void textChanged();
    void isTruncatedChanged();
    void errorMessageChanged();

private:
    QString m_text;
    bool m_isTruncated = false;
    std::optional<QString> m_errorMessage;
    const Reader m_reader;
    ObservedChanges<TextQuickViewerModel> m_changes;
    std::stop_source m_lifetime;
};

} // namespace Bifold
