#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/ObservedChanges.h"
#include "QuickViewer/MarkdownQuickViewerReading.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Bifold {

// What the Markdown viewer shows of one file: its blocks, whether they are only those of the
// file's first MiB, or why the file cannot be shown. An empty list without an error is what
// shows while the file loads. Lives on the main thread; assigning the blocks always notifies,
// the other fields only when their value really changes, the blocks before the flag.
class MarkdownQuickViewerModel : public QObject
{
    Q_OBJECT

public:
    // Reads and builds a file's blocks; the live value is MarkdownQuickViewerReading::contents.
    using Reader =
        std::function<QCoro::Task<MarkdownQuickViewerContents>(FileURL url, std::stop_token stop)>;

    explicit MarkdownQuickViewerModel(QObject *parent = nullptr);
    explicit MarkdownQuickViewerModel(Reader reader, QObject *parent = nullptr);
    // Stops a running task(): it finishes without touching the model.
    ~MarkdownQuickViewerModel() override;

    [[nodiscard]] const QList<MarkdownBlock> &blocks() const noexcept { return m_blocks; }
    [[nodiscard]] bool isTruncated() const noexcept { return m_isTruncated; }
    // When set, the viewer shows this in place of the blocks.
    [[nodiscard]] const std::optional<QString> &errorMessage() const noexcept
    {
        return m_errorMessage;
    }

    // Loads the file: clears what is shown, reads and builds, and publishes the blocks and
    // then the truncation flag, or the error's message. A cancellation publishes nothing, and
    // neither does a load that ends after the model was destroyed. Throws nothing.
    QCoro::Task<> task(FileURL url);

Q_SIGNALS:
    void blocksChanged();
    void isTruncatedChanged();
    void errorMessageChanged();

private:
    QList<MarkdownBlock> m_blocks;
    bool m_isTruncated = false;
    std::optional<QString> m_errorMessage;
    const Reader m_reader;
    ObservedChanges<MarkdownQuickViewerModel> m_changes;
    std::stop_source m_lifetime;
};

} // namespace Bifold
