// The name sheet: renaming an item, a new folder, a new file, and moving items into a new
// folder.

#include "Bifold/Listing/FileTextContents.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/WhenBoth.h"
#include "Bifold/ViewModel/FavoritesViewModel.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "VarnelViewModel.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

using namespace Qt::StringLiterals;
using Anchor = FilePanelViewModel::CursorAnchor;

namespace {

// Whether a path lies at or below another, both in canonical form.
bool isAtOrInside(const QString &path, const QString &folder)
{
    // Equality has its own test because the prefix below ends in a slash, so the folder itself
    // would not match it.
    if (path == folder)
        return true;
    // The slash keeps siblings apart: "/a/bc" starts with "/a/b" but not with "/a/b/". The root
    // already ends in one, and a second would give "//", which no canonical path starts with.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

} // namespace

void VarnelViewModel::renameKeyPressed()
{
    // A disk-usage report hides the listing whose cursor item this would rename.
    if (!canRename())
        return;
    // An empty optional means the cursor has nothing to rename, and the key press then does
    // nothing.
    if (const std::optional<FileURL> url = activePanel().cursorRenameURL())
        renameCommandChosen(*url);
}

void VarnelViewModel::renameCommandChosen(const FileURL &url)
{
    // Checked here as well, so the command holds to it whether or not its caller went through
    // canRename().
    if (!canBeginFileAction())
        return;
    // The draft starts as the current name, which is what the confirm step compares it with to see
    // that nothing was changed. It is set before the prompt, so whatever reacts to the prompt
    // finds it in place.
    setNameDraft(url.lastPathComponent());
    setNamePrompt(NamePrompt::rename(url));
}

void VarnelViewModel::moveToNewFolderKeyPressed()
{
    if (!canMoveToNewFolder())
        return;
    if (auto target = activePanel().moveToNewFolderKeyTarget())
        moveToNewFolderCommandChosen(target->directory, target->sources);
}

void VarnelViewModel::moveToNewFolderCommandChosen(const FileURL &directory,
                                                   const QList<FileURL> &sources)
{
    if (!canBeginFileAction() || sources.isEmpty())
        return;
    // Clears what an earlier prompt may have left in the shared draft.
    setNameDraft(QString());
    setNamePrompt(NamePrompt::moveSelectedToNewFolder(directory, sources));
}

void VarnelViewModel::newFolderKeyPressed()
{
    if (!canCreateFolder())
        return;
    setNameDraft(QString());
    // This prompt carries no folder: the active panel's folder is looked up when the name is
    // confirmed. A move prompt, by contrast, fixes its directory when it opens.
    setNamePrompt(NamePrompt::newFolder());
}

void VarnelViewModel::newFileKeyPressed()
{
    // A new file needs the same conditions as a new folder, so both keys share one check.
    if (!canCreateFolder())
        return;
    setNameDraft(QString());
    setNamePrompt(NamePrompt::newFile());
}

// Turns the open prompt and the draft into one disk action. A move is handed to
// moveSelectedToNewFolder(); the other prompts run here: close the prompt, take the busy flag,
// await the disk, reload both panels, release the flag.
QCoro::Task<> VarnelViewModel::nameConfirmButtonTapped()
{
    try {
        if (!m_namePrompt || m_isPerformingFileAction)
            co_return;
        // A copy, because closing the prompt resets m_namePrompt while `rename` is still read
        // after the awaits. The pointer leads into this copy, which lives as long as the
        // coroutine.
        const NamePrompt prompt = *m_namePrompt;
        const auto *rename = prompt.as<NamePrompt::Rename>();
        // A name may begin or end with white space on Linux: an untouched draft is the name as
        // it is, even where trimming would change it.
        if (rename && m_nameDraft == rename->url.lastPathComponent()) {
            setNamePrompt(std::nullopt);
            co_return;
        }
        const QString name = m_nameDraft.trimmed();
        // A blank draft leaves the prompt open for another try.
        if (name.isEmpty())
            co_return;
        // A draft that differs just by outer white space, such as "a.txt " for "a.txt", also
        // closes without touching the disk.
        if (rename && name == rename->url.lastPathComponent()) {
            setNamePrompt(std::nullopt);
            co_return;
        }
        if (const auto *move = prompt.as<NamePrompt::MoveSelectedToNewFolder>()) {
            co_await moveSelectedToNewFolder(name, move->directory, move->sources);
            co_return;
        }
        std::optional<FileURL> folderURL;
        if (!rename) {
            folderURL = folder(activePanel());
            // Without a folder there is nowhere to create the item, so the prompt closes. Past
            // this point folderURL is set whenever `rename` is null, which the dereferences below
            // rely on.
            if (!folderURL) {
                setNamePrompt(std::nullopt);
                co_return;
            }
        }

        // Noted before the first suspension, since the active side can change while the disk
        // works.
        const PanelSide side = m_activeSide;
        const bool isNewFile = prompt.as<NamePrompt::NewFile>() != nullptr;
        QString title;
        setNamePrompt(std::nullopt);
        // Set before the first await, so a second confirm that arrives meanwhile returns at the
        // check on top.
        setPerformingFileAction(true);
        if (rename) {
            setFileActionStatus(u"Renaming…"_s);
            title = u"Rename failed"_s;
        } else if (isNewFile) {
            setFileActionStatus(u"Creating file…"_s);
            title = u"New file failed"_s;
        } else {
            setFileActionStatus(u"Creating folder…"_s);
            title = u"New folder failed"_s;
        }

        // The view model can be destroyed while this coroutine is suspended; `alive` is tested
        // after the awaits below before members are used again.
        QPointer<VarnelViewModel> alive(this);
        const OperationStop operation(m_lifetime.get_token(), {});
        const std::stop_token stop = operation.token();
        const DiskClient disk = m_diskClient;
        // The exception is kept and handled after the block because C++ allows no co_await inside
        // a catch handler, and the failure path awaits a reload.
        std::exception_ptr failure;
        try {
            if (rename)
                co_await disk.rename(rename->url, name, stop);
            else if (isNewFile)
                co_await disk.createFile(name, *folderURL, stop);
            else
                co_await disk.createDirectory(name, *folderURL, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;

        if (!failure) {
            if (rename) {
                // Panels and favorites learn of the new name before the reloads start.
                m_left->retargetRename(rename->url, name);
                m_right->retargetRename(rename->url, name);
                m_favorites->renameStoredPaths(rename->url, name);
                closeReportsShowing(rename->url);
            }
            // The acting panel is asked to prefer the new name for its cursor and the other to
            // keep its own. Both reload, since both may show the same folder.
            co_await whenBoth(panel(side).reload(Anchor::preferred(name)),
                              panel(otherSide(side)).reload(Anchor::keep()));
            if (!alive)
                co_return;
            if (isNewFile) {
                // The new file opens for editing with default contents, without being read back.
                setFileText(std::make_shared<FileTextViewModel>(
                    folderURL->appending(name), FileTextMode::edit, FileTextContents{}, disk));
            }
        } else {
            // A cancellation shows no message, yet the panels still reload below, as the disk may
            // have changed before the stop.
            if (!isCancellation(failure))
                setFileActionFailure(FileActionFailure{title, localizedDescription(failure)});
            co_await whenBoth(m_left->reload(Anchor::keep()), m_right->reload(Anchor::keep()));
            if (!alive)
                co_return;
        }
        setPerformingFileAction(false);
        setFileActionStatus(std::nullopt);
    } catch (...) {
        if (m_isPerformingFileAction) {
            setPerformingFileAction(false);
            setFileActionStatus(std::nullopt);
        }
        reportIssue(std::current_exception());
    }
}

// Creates the folder, then lets performFileAction() move the items into it. The parameters are
// taken by value: the caller's originals may go while this is suspended, but the copies stay in
// the coroutine.
QCoro::Task<> VarnelViewModel::moveSelectedToNewFolder(QString name, FileURL directory,
                                                       QList<FileURL> sources)
{
    if (m_isPerformingFileAction)
        co_return;
    QList<FileURL> items = outermostItems(sources);
    // With nothing left to move, no folder is created either.
    if (items.isEmpty()) {
        setNamePrompt(std::nullopt);
        co_return;
    }
    const PanelSide side = m_activeSide;
    setNamePrompt(std::nullopt);
    setPerformingFileAction(true);
    setFileActionStatus(u"Creating folder…"_s);

    QPointer<VarnelViewModel> alive(this);
    const OperationStop operation(m_lifetime.get_token(), {});
    std::exception_ptr failure;
    try {
        co_await m_diskClient.createDirectory(name, directory, operation.token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Released before the failure is looked at, so both outcomes leave it clear and the move can
    // claim it.
    setPerformingFileAction(false);
    setFileActionStatus(std::nullopt);
    if (failure) {
        if (!isCancellation(failure))
            setFileActionFailure(
                FileActionFailure{u"Move failed"_s, localizedDescription(failure)});
        // Without the folder the move has no destination, so the sources stay where they are.
        co_return;
    }
    // The pipeline takes the busy flag again at once: nothing runs in between.
    co_await performFileAction(PendingFileAction{PendingFileAction::Kind::move, std::move(items),
                                                 directory.appending(name)},
                               name, side);
}

void VarnelViewModel::closeReportsShowing(const FileURL &renamed)
{
    // A report of the renamed folder, of a folder inside it or of the folder that holds it
    // lists paths that no longer exist.
    const QString old = renamed.canonicalPath();
    const QString parent = renamed.deletingLastPathComponent().canonicalPath();
    for (FilePanelViewModel *shown : {m_left, m_right}) {
        const auto &report = shown->diskSpace();
        if (!report)
            continue;
        const QString path = report->directory().canonicalPath();
        // Renaming "/a/b" closes reports of "/a/b", "/a/b/c" and "/a", while one of "/a/x" stays.
        if (isAtOrInside(path, old) || path == parent)
            shown->setDiskSpace(nullptr);
    }
}

} // namespace Bifold
