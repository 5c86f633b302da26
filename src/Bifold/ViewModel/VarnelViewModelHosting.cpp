// The preview sheet and the text editor: opening a file for either, and what the window does
// when the editor saves or closes.

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/WhenBoth.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "VarnelViewModel.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

using namespace Qt::StringLiterals;

void VarnelViewModel::viewButtonTapped()
{
    if (!canView())
        return;
    std::optional<FileURL> file = activePanel().cursorFileURL();
    if (!file)
        return;
    setFileViewer(FileViewer{std::move(*file)});
}

QCoro::Task<> VarnelViewModel::editButtonTapped(std::stop_token stop)
{
    if (!canView())
        co_return;
    std::optional<FileURL> file = activePanel().cursorFileURL();
    if (!file)
        co_return;
    co_await presentText(std::move(*file), FileTextMode::edit, std::move(stop));
}

QCoro::Task<> VarnelViewModel::presentText(FileURL url, FileTextMode mode, std::stop_token stop)
{
    if (m_isPerformingFileAction)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    const OperationStop operation(m_lifetime.get_token(), stop);
    const std::stop_token token = operation.token();
    setPerformingFileAction(true);
    setFileActionStatus(u"Opening…"_s);

    // Copied into the frame: the window may be gone when the read returns.
    const auto readText = m_diskClient.readText;
    std::optional<FileTextContents> contents;
    std::exception_ptr failure;
    try {
        contents = co_await readText(url, mode, token);
    } catch (const OperationCancelled &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (contents && !token.stop_requested()) {
        setFileText(
            std::make_shared<FileTextViewModel>(std::move(url), mode, *contents, m_diskClient));
    } else if (failure) {
        setFileActionFailure(FileActionFailure{u"Edit failed"_s, localizedDescription(failure)});
    }
    setPerformingFileAction(false);
    setFileActionStatus(std::nullopt);
}

QCoro::Task<> VarnelViewModel::reloadBothKeepingCursors()
{
    using Anchor = FilePanelViewModel::CursorAnchor;
    co_await whenBoth(m_left->reload(Anchor::keep()), m_right->reload(Anchor::keep()));
}

QCoro::Task<bool> VarnelViewModel::saveFileText(std::shared_ptr<FileTextViewModel> editor)
{
    QPointer<VarnelViewModel> alive(this);
    setFileActionStatus(u"Saving…"_s);
    // Not stopped with the window: a save the user asked for runs to its end.
    const bool wrote = co_await editor->saveButtonTapped();
    if (!alive)
        co_return false;
    if (wrote) {
        // The file changed on disk whichever editor is open by now.
        co_await reloadBothKeepingCursors();
        if (!alive)
            co_return false;
    }
    setFileActionStatus(std::nullopt);
    co_return wrote;
}

QCoro::Task<> VarnelViewModel::fileSaveButtonTapped()
{
    // Held here as well: "Don't Save" may clear the property while the write runs.
    const std::shared_ptr<FileTextViewModel> editor = m_fileText;
    if (!editor || editor->isSaving())
        co_return;
    co_await saveFileText(editor);
}

QCoro::Task<> VarnelViewModel::saveAndCloseFileButtonTapped()
{
    const std::shared_ptr<FileTextViewModel> editor = m_fileText;
    if (!editor)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    editor->setIsClosePromptPresented(false);
    const bool wrote = co_await saveFileText(editor);
    // While the write and the reloads ran the user may have dropped this editor and opened
    // another file: only the editor that was saved may close.
    if (alive && wrote && m_fileText == editor)
        setFileText(nullptr);
}

void VarnelViewModel::fileCloseButtonTapped()
{
    if (!m_fileText)
        return;
    if (m_fileText->isEditable() && m_fileText->text() != m_fileText->savedText()) {
        m_fileText->setIsClosePromptPresented(true);
        return;
    }
    setFileText(nullptr);
}

void VarnelViewModel::cancelDiscardFileButtonTapped()
{
    if (m_fileText)
        m_fileText->setIsClosePromptPresented(false);
}

void VarnelViewModel::discardFileButtonTapped()
{
    setFileText(nullptr);
}

} // namespace Bifold
