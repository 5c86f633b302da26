#pragma once

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Dependency/UserDefaults.h"
#include "Bifold/Dependency/WorkspaceClient.h"
#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/PanelDragKind.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Listing/SelectionMaskMode.h"
#include "Bifold/Listing/VolumeItem.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/ObservedChanges.h"
#include "Bifold/Transfer/TransferProgress.h"
#include "Bifold/ViewModel/FavoriteButton.h"
#include "Bifold/ViewModel/FileActionFailure.h"
#include "Bifold/ViewModel/FileViewer.h"
#include "Bifold/ViewModel/NamePrompt.h"
#include "Bifold/ViewModel/PanelSide.h"
#include "Bifold/ViewModel/PendingFileAction.h"
#include "Bifold/ViewModel/ReplaceExistingPrompt.h"
#include "Bifold/ViewModel/ReplacementChoice.h"
#include "Bifold/ViewModel/ReplacementVerb.h"
#include "Spotlight/QuickAction.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Bifold {

class DatabasePool;
class DiskSpaceModel;
class PanelContextCommand;
struct PanelRow;
class FavoritesViewModel;
class FilePanelViewModel;
class FileTextViewModel;
class SearchViewModel;
class SpotlightViewModel;
class TransferSession;
template <typename T> class OneShotAnswer;

// The model of one main window: both panel models, the favorites and launcher models, every
// piece of window-level modal state (confirmation, replace question, error alert, progress
// sheet, name and mask prompts, preview, editor, search, launcher, the Full Disk Access offer)
// and the flags that say what the user may start now. Main thread.
//
// Every observed property has a change signal that fires only when a write really changes the
// value (the launcher model compares by identity). The derived values (the availability flags,
// the quick view and the open folders) are computed on every read; their signals are
// coalesced: any change they depend on schedules one check on the next event-loop turn, which
// emits only for the values that differ from the last announced ones.
//
// What a suspended operation may still use (editor, search, launcher, transfer session) is held
// by shared pointers, so clearing a property never frees it under a running task. Destroying
// the model stops every operation it started; none resumes into the dead model.
class VarnelViewModel final : public QObject
{
    Q_OBJECT

public:
    // Whether the quick viewer can show a file; the window passes its catalog's test. Without
    // one, nothing is offered for preview.
    using CanPreview = std::function<bool(const FileURL &)>;

    // Takes the clients and the default database from the dependency container. The panels
    // start on the home folder and load nothing until their views ask.
    explicit VarnelViewModel(CanPreview canPreview = {}, QObject *parent = nullptr);
    ~VarnelViewModel() override;

    VarnelViewModel(const VarnelViewModel &) = delete;
    VarnelViewModel &operator=(const VarnelViewModel &) = delete;

    [[nodiscard]] FilePanelViewModel &left() const noexcept { return *m_left; }
    [[nodiscard]] FilePanelViewModel &right() const noexcept { return *m_right; }
    [[nodiscard]] FilePanelViewModel &panel(PanelSide side) const noexcept
    {
        return side == PanelSide::left ? *m_left : *m_right;
    }
    [[nodiscard]] FilePanelViewModel &activePanel() const noexcept { return panel(m_activeSide); }
    [[nodiscard]] FilePanelViewModel &otherPanel() const noexcept
    {
        return panel(otherSide(m_activeSide));
    }
    [[nodiscard]] FavoritesViewModel &favorites() const noexcept { return *m_favorites; }
    [[nodiscard]] const DiskClient &diskClient() const noexcept { return m_diskClient; }
    [[nodiscard]] const WorkspaceClient &workspaceClient() const noexcept
    {
        return m_workspaceClient;
    }

    // Observed properties.
    [[nodiscard]] PanelSide activeSide() const noexcept { return m_activeSide; }
    void setActiveSide(PanelSide side);
    [[nodiscard]] bool isFullDiskAccessOfferPresented() const noexcept
    {
        return m_isFullDiskAccessOfferPresented;
    }
    void setFullDiskAccessOfferPresented(bool presented);
    [[nodiscard]] const std::optional<SelectionMaskMode> &maskMode() const noexcept
    {
        return m_maskMode;
    }
    void setMaskMode(std::optional<SelectionMaskMode> mode);
    // The last mask applied.
    [[nodiscard]] const QString &maskPattern() const noexcept { return m_maskPattern; }
    void setMaskPattern(QString pattern);
    // The text of the mask sheet's field.
    [[nodiscard]] const QString &maskDraft() const noexcept { return m_maskDraft; }
    void setMaskDraft(QString draft);
    [[nodiscard]] const std::optional<PendingFileAction> &pendingFileAction() const noexcept
    {
        return m_pendingFileAction;
    }
    void setPendingFileAction(std::optional<PendingFileAction> action);
    [[nodiscard]] const std::optional<ReplaceExistingPrompt> &replaceExistingPrompt() const noexcept
    {
        return m_replaceExistingPrompt;
    }
    void setReplaceExistingPrompt(std::optional<ReplaceExistingPrompt> prompt);
    [[nodiscard]] const std::optional<FileActionFailure> &fileActionFailure() const noexcept
    {
        return m_fileActionFailure;
    }
    void setFileActionFailure(std::optional<FileActionFailure> failure);
    // "Copying…" and the like while an operation runs.
    [[nodiscard]] const std::optional<QString> &fileActionStatus() const noexcept
    {
        return m_fileActionStatus;
    }
    void setFileActionStatus(std::optional<QString> status);
    // A file action, name operation or text open runs; only one at a time.
    [[nodiscard]] bool isPerformingFileAction() const noexcept { return m_isPerformingFileAction; }
    void setPerformingFileAction(bool performing);
    [[nodiscard]] bool isTransferSheetPresented() const noexcept
    {
        return m_isTransferSheetPresented;
    }
    void setTransferSheetPresented(bool presented);
    [[nodiscard]] const std::optional<TransferProgress> &transferProgress() const noexcept
    {
        return m_transferProgress;
    }
    void setTransferProgress(std::optional<TransferProgress> progress);
    [[nodiscard]] const std::optional<NamePrompt> &namePrompt() const noexcept
    {
        return m_namePrompt;
    }
    void setNamePrompt(std::optional<NamePrompt> prompt);
    [[nodiscard]] const QString &nameDraft() const noexcept { return m_nameDraft; }
    void setNameDraft(QString draft);
    [[nodiscard]] const std::shared_ptr<FileTextViewModel> &fileText() const noexcept
    {
        return m_fileText;
    }
    void setFileText(std::shared_ptr<FileTextViewModel> model);
    [[nodiscard]] const std::optional<FileViewer> &fileViewer() const noexcept
    {
        return m_fileViewer;
    }
    void setFileViewer(std::optional<FileViewer> viewer);
    [[nodiscard]] const std::shared_ptr<SearchViewModel> &search() const noexcept
    {
        return m_search;
    }
    void setSearch(std::shared_ptr<SearchViewModel> model);
    [[nodiscard]] bool isQuickViewPresented() const noexcept { return m_isQuickViewPresented; }
    void setQuickViewPresented(bool presented);
    [[nodiscard]] bool isSpotlightPresented() const noexcept { return m_isSpotlightPresented; }
    void setSpotlightPresented(bool presented);
    // Never null; replaced by a fresh model each time the launcher opens.
    [[nodiscard]] const std::shared_ptr<SpotlightViewModel> &spotlight() const noexcept
    {
        return m_spotlight;
    }
    void setSpotlight(std::shared_ptr<SpotlightViewModel> model);
    // Asks the active panel's favorites bar to pop up its menu.
    [[nodiscard]] bool isStarMenuRequested() const noexcept { return m_isStarMenuRequested; }
    void setStarMenuRequested(bool requested);

    // Plain state of the running file action, watched by no view.
    [[nodiscard]] bool offersReplaceAll() const noexcept { return m_offersReplaceAll; }
    [[nodiscard]] bool replaceAllRemaining() const noexcept { return m_replaceAllRemaining; }
    [[nodiscard]] ReplacementVerb replacementVerb() const noexcept { return m_replacementVerb; }
    // The progress sink of the running copy, move or trash; the progress sheet cancels it.
    [[nodiscard]] const std::shared_ptr<TransferSession> &transferSession() const noexcept
    {
        return m_transferSession;
    }

    // Start-up: rewrites the launcher's quick actions, then, once per user, asks whether the
    // program has Full Disk Access and offers to turn it on when it has not. A stop, or the
    // model going away, while the question is out stores and shows nothing.
    QCoro::Task<> task(std::stop_token stop = {});
    // Both buttons of the offer: it is never shown again.
    void rememberFullDiskAccessOffer();

    // Derived values.
    // A sheet, alert, prompt, the offer or the launcher is up.
    [[nodiscard]] bool isModalPresented() const;
    // Nothing runs and nothing that blocks file actions is up.
    [[nodiscard]] bool canBeginFileAction() const;
    [[nodiscard]] bool canTransfer() const;
    [[nodiscard]] bool canDelete() const;
    [[nodiscard]] bool canCreateFolder() const;
    [[nodiscard]] bool canView() const;
    [[nodiscard]] bool canRename() const;
    [[nodiscard]] bool canMoveToNewFolder() const;
    // The folders the two panels show, left first; the same folder twice when both show it.
    [[nodiscard]] QList<FileURL> openDirectories() const;
    // The panel that shows the quick view instead of its listing, and the file it previews.
    [[nodiscard]] std::optional<PanelSide> quickViewSide() const;
    [[nodiscard]] std::optional<FileURL> quickViewURL() const;

    // File actions: copy, move and move to the Trash.
    // Asks to confirm a copy, move or trash of the active panel's items (the marked ones, else
    // the cursor's; a report's own items for a trash) into the other panel's folder. Nothing
    // happens when that cannot start now.
    void beginFileAction(PendingFileAction::Kind kind);
    // The confirmation's confirm button: runs the pending action unless one is running.
    QCoro::Task<> confirmPendingFileAction();
    // Runs an action to its end: counting and the progress sheet where items cross volumes,
    // item by item with the replace question, then both panels reloaded and the failures
    // reported in one alert. Dropped while another action runs. The cursor of the panel on
    // cursorSide (else the active side) goes to preferredCursorName after a move.
    QCoro::Task<> performFileAction(PendingFileAction action,
                                    std::optional<QString> preferredCursorName = std::nullopt,
                                    std::optional<PanelSide> cursorSide = std::nullopt,
                                    std::stop_token stop = {});
    // The replace question's answer; once per question, later answers do nothing.
    void finishReplacement(ReplacementChoice choice);
    // The progress sheet's Cancel: the running transfer stops at its next step, and a replace
    // question that is up is answered with cancel.
    void cancelTransfer();

    // The alert text of the failure lines: the first ten, then "and N more." for the rest.
    [[nodiscard]] static QString failureMessage(const QStringList &lines);
    // The URLs without repetitions and without items inside other listed folders, in the given
    // order. "/" never counts as holding the others.
    [[nodiscard]] static QList<FileURL> outermostItems(const QList<FileURL> &urls);

    // Drag and drop. A drop copies or moves the dropped items into the folder at once, without a
    // confirmation; items already in that folder, the folder itself and the folders holding it
    // are left out, and nothing happens when none is left or a file action cannot start now.
    QCoro::Task<> itemsDropped(QList<FileURL> urls, FileURL destination, PanelDragKind kind);
    // Items dragged from a panel onto the Trash are moved there, without a confirmation.
    QCoro::Task<> itemsDraggedToTrash(QList<FileURL> urls);
    // Another program moved away what was dragged out of a panel: both panels refresh.
    QCoro::Task<> itemsMovedOutside();

    // Name prompts: rename, new folder, new file and moving items into a new folder.
    // Rename the item under the active panel's cursor.
    void renameKeyPressed();
    // Move the active panel's marked items (or the file under the cursor) into a new folder.
    void moveToNewFolderKeyPressed();
    void newFolderKeyPressed();
    void newFileKeyPressed();
    // The context menu's "Rename" and "Move to a New Folder" for a row's item or group.
    void renameCommandChosen(const FileURL &url);
    void moveToNewFolderCommandChosen(const FileURL &directory, const QList<FileURL> &sources);
    // The name sheet's confirm button: does what the open prompt is for with the typed name.
    QCoro::Task<> nameConfirmButtonTapped();

    // Volume eject. Closes what the window shows of the volume (quick view, preview, editor,
    // search, disk-usage reports), ejects it, then moves a panel that stood on it to the home
    // folder and refreshes the other. Refused while the editor holds unsaved edits of a file on
    // the volume; ignored while a file action or another eject of this window runs.
    QCoro::Task<> ejectVolumeButtonTapped(VolumeItem volume);
    // An eject of this window runs; no file action may start meanwhile.
    [[nodiscard]] bool isEjecting() const noexcept { return m_isEjecting; }

    // The commands of a row's context menu, in menu order.
    [[nodiscard]] QList<PanelContextCommand> contextCommands(const PanelRow &row,
                                                             PanelSide side) const;

    // Waits before the replace question is asked; answers false when stopped early. A test seam.
    using Pause = std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)>;
    void setReplacePause(Pause pause);

    // The key under which the answered Full Disk Access offer is remembered.
    static constexpr char fullDiskAccessOfferKey[] = "didOfferFullDiskAccess";

    // Viewers and the text editor.
    // F3: previews the file under the active panel's cursor when a viewer may open now.
    void viewButtonTapped();
    // F4: reads the file under the active panel's cursor and opens it in the editor; a file
    // that cannot be edited gives "Edit failed" with the reason.
    QCoro::Task<> editButtonTapped(std::stop_token stop = {});
    // The editor's Save: writes the edits and reloads both panels when something was written.
    QCoro::Task<> fileSaveButtonTapped();
    // Save in the save-changes question: saves, and closes the editor once it is written. An
    // editor that was closed or replaced while the write ran is left alone.
    QCoro::Task<> saveAndCloseFileButtonTapped();
    // The editor's Close and Escape: closes an unchanged editor, else asks whether to save.
    void fileCloseButtonTapped();
    // Cancel in the save-changes question: the editor stays with its edits.
    void cancelDiscardFileButtonTapped();
    // Don't Save in the save-changes question: the editor closes and its edits are dropped.
    void discardFileButtonTapped();

    // Masks, search results, quick view and the same-folder keys.
    void tabKeyPressed();
    // Open the mask sheet with the last mask applied ("*" at first).
    void selectMaskKeyPressed();
    void unselectMaskKeyPressed();
    // Applies the field's text as typed (also an empty one) to the active panel and keeps it.
    void maskConfirmButtonTapped();
    // Opens the search sheet on the active panel's folder; nothing for the volume list, a
    // search listing, or while something blocks file actions.
    void searchKeyPressed();
    // Closes the search sheet and lists the hit's folder with the cursor on the hit.
    QCoro::Task<> goToFileButtonTapped(SearchHit hit);
    // Closes the search sheet and shows the hits as the active panel's listing.
    void feedToListboxButtonTapped(QString pattern, QList<SearchHit> hits);
    // Shows the active panel's file in the other panel, or hides the preview again.
    void quickViewKeyPressed();
    // Closes the quick view and the disk-usage reports of both panels.
    void escapeKeyPressed();
    // Shows the disk-usage report of the folder in the other panel; the active one stays.
    void showDiskUsage(FileURL folder);
    // Opens in the target panel the folder the source panel stands in (a report's folder, a
    // search's folder) and makes the target active. Only from the active source panel and
    // while nothing modal or busy is up. When the target already lists that folder, also
    // through a symbolic link, only the active side changes; that test reads the disk on a
    // worker.
    QCoro::Task<> openSameFolder(PanelSide target, PanelSide source);

    // Favorites, the launcher and Terminal.
    // The chips of a side's favorites bar. Built again only after a panel's folder or the
    // stored favorites changed; favoriteButtonsChanged() tells when they came out different.
    // The reference stays valid until the first call after such a change.
    [[nodiscard]] const QList<FavoriteButton> &favoriteButtons(PanelSide side) const;
    // The side lists a folder that is neither a built-in folder nor a stored favorite. Kept
    // and announced like the chips.
    [[nodiscard]] bool canAddFavorite(PanelSide side) const;
    // A chip or menu item of a side's bar: that side becomes active and opens the folder.
    QCoro::Task<> favoriteButtonTapped(FileURL url, PanelSide side);
    // Stores the folder the side lists as a favorite.
    void addFavoriteButtonTapped(PanelSide side);
    // Opens a fresh launcher, unless something modal is up; closes an open one.
    void spotlightKeyPressed();
    // Carries out the action chosen in the launcher on the panel that was active then; that
    // side is active again at the end.
    QCoro::Task<> quickActionChosen(QuickAction action);
    // Opens a terminal in the active panel's folder (a search listing's folder); "Open failed"
    // when none could be started.
    QCoro::Task<> openInTerminal();

Q_SIGNALS:
    void activeSideChanged();
    void isFullDiskAccessOfferPresentedChanged();
    void maskModeChanged();
    void maskPatternChanged();
    void maskDraftChanged();
    void pendingFileActionChanged();
    void replaceExistingPromptChanged();
    void fileActionFailureChanged();
    void fileActionStatusChanged();
    void isPerformingFileActionChanged();
    void isTransferSheetPresentedChanged();
    void transferProgressChanged();
    void namePromptChanged();
    void nameDraftChanged();
    void fileTextChanged();
    void fileViewerChanged();
    void searchChanged();
    void isQuickViewPresentedChanged();
    void isSpotlightPresentedChanged();
    void spotlightChanged();
    void isStarMenuRequestedChanged();

    // Coalesced: one of isModalPresented() and the can... flags changed.
    void availabilityChanged();
    void quickViewChanged();
    void openDirectoriesChanged();

    // Coalesced: the chips or canAddFavorite() of a side changed.
    void favoriteButtonsChanged();

private:
    struct Availability
    {
        bool isModalPresented = false;
        bool canBeginFileAction = false;
        bool canTransfer = false;
        bool canDelete = false;
        bool canCreateFolder = false;
        bool canView = false;
        bool canRename = false;
        bool canMoveToNewFolder = false;

        friend bool operator==(const Availability &, const Availability &) = default;
    };
    struct QuickView
    {
        std::optional<PanelSide> side;
        std::optional<FileURL> url;

        friend bool operator==(const QuickView &, const QuickView &) = default;
    };

    // Writes value into field and announces signal when it differed; every observed write may
    // change a derived value, so it also schedules their check.
    template <typename T, typename U>
    void setObserved(T &field, U &&value, void (VarnelViewModel::*signal)());

    QCoro::Task<> consumeProgress(AsyncStream<TransferProgress> stream, std::stop_token stop);
    QCoro::Task<> runFileAction(PendingFileAction action, std::shared_ptr<TransferSession> session,
                                std::optional<QString> preferredCursorName, PanelSide cursorSide,
                                std::stop_token stop);
    QCoro::Task<> beginTransferProgress(PendingFileAction action,
                                        std::shared_ptr<TransferSession> session,
                                        std::stop_token stop);
    QCoro::Task<> transfer(FileURL source, FileURL destination, PendingFileAction::Kind kind,
                           std::shared_ptr<TransferSession> session, std::stop_token stop);
    QCoro::Task<> replaceExisting(QString name, FileURL source, FileURL destination,
                                  PendingFileAction::Kind kind,
                                  std::shared_ptr<TransferSession> session, std::stop_token stop);
    QCoro::Task<ReplacementChoice> confirmReplacement(QString name,
                                                      std::shared_ptr<TransferSession> session,
                                                      std::stop_token stop);
    QCoro::Task<> moveSelectedToNewFolder(QString name, FileURL directory, QList<FileURL> sources);
    void closeReportsShowing(const FileURL &renamed);
    void releaseVolume(const VolumeItem &volume);
    QCoro::Task<> leaveEjectedVolume(VolumeItem volume, PanelSide side,
                                     std::optional<QString> volumePathBefore);
    [[nodiscard]] FileURL homeFolderURL() const;
    [[nodiscard]] QList<PanelContextCommand> folderContextCommands(const FileURL &url,
                                                                   bool canRename) const;
    [[nodiscard]] QList<PanelContextCommand> fileContextCommands(const FileURL &url) const;
    QCoro::Task<> reloadAfter(PendingFileAction::Kind kind,
                              std::optional<QString> preferredCursorName,
                              PanelSide cursorSide) const;
    void resetAfterFileAction();

    [[nodiscard]] Availability availability() const;
    [[nodiscard]] QuickView quickView() const;
    [[nodiscard]] static std::optional<FileURL> folder(const FilePanelViewModel &panel);
    [[nodiscard]] static bool showsReport(const FilePanelViewModel &panel);
    void watchPanel(FilePanelViewModel &panel);
    void watchReport(FilePanelViewModel &panel, QMetaObject::Connection (&connections)[4]) const;
    void scheduleDerivedCheck();
    void checkDerived();

    std::stop_source m_lifetime;
    CanPreview m_canPreview;

    std::unique_ptr<FavoritesViewModel> m_favorites;

    PanelSide m_activeSide = PanelSide::left;
    bool m_isFullDiskAccessOfferPresented = false;
    std::optional<SelectionMaskMode> m_maskMode;
    QString m_maskPattern = QStringLiteral("*");
    QString m_maskDraft = QStringLiteral("*");
    std::optional<PendingFileAction> m_pendingFileAction;
    std::optional<ReplaceExistingPrompt> m_replaceExistingPrompt;
    std::optional<FileActionFailure> m_fileActionFailure;
    std::optional<QString> m_fileActionStatus;
    bool m_isPerformingFileAction = false;
    bool m_isTransferSheetPresented = false;
    std::optional<TransferProgress> m_transferProgress;
    std::optional<NamePrompt> m_namePrompt;
    QString m_nameDraft;
    std::shared_ptr<FileTextViewModel> m_fileText;
    std::optional<FileViewer> m_fileViewer;
    std::shared_ptr<SearchViewModel> m_search;
    bool m_isQuickViewPresented = false;
    bool m_isSpotlightPresented = false;
    std::shared_ptr<SpotlightViewModel> m_spotlight;
    bool m_isStarMenuRequested = false;

    DiskClient m_diskClient;
    WorkspaceClient m_workspaceClient;
    UserDefaults m_userDefaults;
    bool m_offersReplaceAll = false;
    bool m_replaceAllRemaining = false;
    ReplacementVerb m_replacementVerb = ReplacementVerb::copying;
    std::shared_ptr<TransferSession> m_transferSession;
    // The run waiting for the replace question's answer.
    std::unique_ptr<OneShotAnswer<ReplacementChoice>> m_replaceContinuation;
    Pause m_replacePause;
    bool m_isEjecting = false;

    FilePanelViewModel *m_left = nullptr;
    FilePanelViewModel *m_right = nullptr;

    ObservedChanges<VarnelViewModel> m_changes;

    // The connections to the reports each panel shows, remade when its report changes.
    QMetaObject::Connection m_leftReport[4];
    QMetaObject::Connection m_rightReport[4];
    bool m_isDerivedCheckScheduled = false;
    Availability m_announcedAvailability;
    QuickView m_announcedQuickView;
    QList<FileURL> m_announcedOpenDirectories;

    // Viewers, navigation, favorites and the launcher.
    struct FavoriteBar
    {
        QList<FavoriteButton> buttons;
        bool canAdd = false;

        friend bool operator==(const FavoriteBar &, const FavoriteBar &) = default;
    };

    QCoro::Task<> presentText(FileURL url, FileTextMode mode, std::stop_token stop);
    QCoro::Task<> reloadBothKeepingCursors();
    // Writes the editor's text under the status line and, once written, reloads both panels.
    // Answers whether it was written and the window is still there.
    QCoro::Task<bool> saveFileText(std::shared_ptr<FileTextViewModel> editor);
    // The folder a panel stands in: its report's, its listing's, its search's; none for the
    // volume list.
    [[nodiscard]] static std::optional<FileURL> matchingFolder(const FilePanelViewModel &panel);
    // The folder a panel lists, or the one its search listing was made in.
    [[nodiscard]] static std::optional<FileURL> listedFolder(const FilePanelViewModel &panel);
    QCoro::Task<> openQuickActionFolder(QString payload, FilePanelViewModel &panel) const;
    QCoro::Task<> runCommand(QString name);
    void watchFavoriteBars();
    void favoriteBarsMayHaveChanged();
    void announceFavoriteBars();
    void updateFavoriteBars() const;
    [[nodiscard]] FavoriteBar favoriteBar(PanelSide side) const;

    // Rebuilt on the first read after a change that can alter them, and announced once per
    // turn of the event loop when they differ from the last announced ones, or when a read
    // meanwhile handed out others.
    mutable FavoriteBar m_leftFavoriteBar;
    mutable FavoriteBar m_rightFavoriteBar;
    mutable bool m_areFavoriteBarsStale = true;
    mutable bool m_haveFavoriteBarsDiverged = false;
    bool m_isFavoriteBarAnnouncementScheduled = false;
    FavoriteBar m_announcedLeftFavoriteBar;
    FavoriteBar m_announcedRightFavoriteBar;
};

} // namespace Bifold
