#include "FileTextViewModel.h"

#include "Bifold/Listing/DiskErrors.h"
#include "TaskSupport.h"

#include <QPointer>

#include <utility>

namespace Bifold {

FileTextViewModel::FileTextViewModel(FileURL url, FileTextMode mode,
                                     const FileTextContents &contents, DiskClient diskClient,
                                     QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_name(m_url.lastPathComponent())
    , m_text(contents.text)
    , m_savedText(contents.text)
    , m_isEditable(mode == FileTextMode::edit)
    , m_isTruncated(contents.isTruncated)
    , m_diskClient(std::move(diskClient))
{}

FileTextViewModel::~FileTextViewModel()
{
    m_lifetime.request_stop();
}

void FileTextViewModel::setText(const QString &text)
{
    if (assignChanged(m_text, text))
        Q_EMIT textChanged();
}

void FileTextViewModel::setSavedText(const QString &text)
{
    if (assignChanged(m_savedText, text))
        Q_EMIT savedTextChanged();
}

void FileTextViewModel::setIsSaving(bool saving)
{
    if (assignChanged(m_isSaving, saving))
        Q_EMIT isSavingChanged();
}

void FileTextViewModel::setFailure(const std::optional<FileActionFailure> &failure)
{
    if (assignChanged(m_failure, failure))
        Q_EMIT failureChanged();
}

void FileTextViewModel::setIsClosePromptPresented(bool presented)
{
    if (assignChanged(m_isClosePromptPresented, presented))
        Q_EMIT isClosePromptPresentedChanged();
}

QCoro::Task<bool> FileTextViewModel::saveButtonTapped(std::stop_token stop)
{
    if (!m_isEditable || m_text == m_savedText || m_isSaving)
        co_return false;
    setIsSaving(true);
    // The text as it is now is what gets written; typing goes on in m_text meanwhile.
    const QString written = m_text;

    const QPointer<FileTextViewModel> self(this);
    const OperationStop saveStop(m_lifetime.get_token(), stop);
    // The operation is copied into the frame: the model may be gone when the write returns.
    const auto writeText = m_diskClient.writeText;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await writeText(written, m_url, saveStop.token());
    } catch (const OperationCancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // True exactly when the text was written, also when the model went away meanwhile.
    const bool saved = !cancelled && !failure;
    if (!self)
        co_return saved;
    // The outcome is in place before isSaving drops, so whoever watches the save end reads the
    // new saved text or the failure, never the state from before the write.
    if (saved)
        setSavedText(written);
    else if (failure)
        setFailure(FileActionFailure{.title = tr("Save failed"),
                                     .message = localizedDescription(failure)});
    setIsSaving(false);
    co_return saved;
}

} // namespace Bifold
