#include "FileTextViewModel.h"

#include "Bifold/Listing/DiskErrors.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

namespace {

// The text shown to the user for a failed write.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DiskActionError &diskError) {
        return diskError.localizedDescription();
    } catch (const std::exception &exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return {};
    }
}

bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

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
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void FileTextViewModel::setSavedText(const QString &text)
{
    if (m_savedText == text)
        return;
    m_savedText = text;
    Q_EMIT savedTextChanged();
}

void FileTextViewModel::setIsSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}

void FileTextViewModel::setFailure(const std::optional<FileActionFailure> &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

void FileTextViewModel::setIsClosePromptPresented(bool presented)
{
    if (m_isClosePromptPresented == presented)
        return;
    m_isClosePromptPresented = presented;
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
    std::stop_source cancelled;
    const std::stop_callback callerStopped(stop, [&cancelled] { cancelled.request_stop(); });
    const std::stop_callback modelGone(m_lifetime.get_token(),
                                       [&cancelled] { cancelled.request_stop(); });
    // The operation is copied into the frame: the model may be gone when the write returns.
    const auto writeText = m_diskClient.writeText;
    std::exception_ptr error;
    try {
        co_await writeText(written, m_url, cancelled.get_token());
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    // The outcome is in place before isSaving drops, so whoever watches the save end reads the
    // new saved text or the failure, never the state from before the write.
    if (!error)
        setSavedText(written);
    else if (!isCancellation(error))
        setFailure(FileActionFailure{.title = tr("Save failed"), .message = describe(error)});
    setIsSaving(false);
    co_return !error;
}

} // namespace Bifold
