#include "FileTextViewModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/OperationStop.h"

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
    , m_changes(this, {&FileTextViewModel::textChanged, &FileTextViewModel::savedTextChanged,
                       &FileTextViewModel::failureChanged, &FileTextViewModel::isSavingChanged,
                       &FileTextViewModel::isClosePromptPresentedChanged})
{}

FileTextViewModel::~FileTextViewModel()
{
    m_lifetime.request_stop();
}

void FileTextViewModel::setText(const QString &text)
{
    m_changes.assign(m_text, text, &FileTextViewModel::textChanged);
    m_changes.announce();
}

void FileTextViewModel::setSavedText(const QString &text)
{
    m_changes.assign(m_savedText, text, &FileTextViewModel::savedTextChanged);
    m_changes.announce();
}

void FileTextViewModel::setIsSaving(bool saving)
{
    m_changes.assign(m_isSaving, saving, &FileTextViewModel::isSavingChanged);
    m_changes.announce();
}

void FileTextViewModel::setFailure(const std::optional<FileActionFailure> &failure)
{
    m_changes.assign(m_failure, failure, &FileTextViewModel::failureChanged);
    m_changes.announce();
}

void FileTextViewModel::setIsClosePromptPresented(bool presented)
{
    m_changes.assign(m_isClosePromptPresented, presented,
                     &FileTextViewModel::isClosePromptPresentedChanged);
    m_changes.announce();
}

QCoro::Task<bool> FileTextViewModel::saveButtonTapped(std::stop_token stop)
{
    if (!m_isEditable || m_text == m_savedText || m_isSaving)
        co_return false;
    m_changes.assign(m_isSaving, true, &FileTextViewModel::isSavingChanged);
    m_changes.announce();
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
        m_changes.assign(m_savedText, written, &FileTextViewModel::savedTextChanged);
    else if (failure)
        m_changes.assign(m_failure,
                         std::optional<FileActionFailure>(FileActionFailure{
                             .title = tr("Save failed"), .message = localizedDescription(failure)}),
                         &FileTextViewModel::failureChanged);
    m_changes.assign(m_isSaving, false, &FileTextViewModel::isSavingChanged);
    m_changes.announce();
    co_return saved;
}

} // namespace Bifold
