// Ejecting a volume from a panel's volume bar without losing an edit.

#include "Bifold/Listing/ItemOperations.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/DisplayText.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/HomeDirectory.h"
#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/OperationStop.h"
#include "Bifold/Support/StoppablePause.h"
#include "Bifold/Support/WhenBoth.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "VarnelViewModel.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace Bifold {

using namespace Qt::StringLiterals;
using Anchor = FilePanelViewModel::CursorAnchor;

namespace {

// Clears a flag when the eject ends, however it ends.
class EjectGuard
{
public:
    explicit EjectGuard(std::function<void(bool)> set)
        : m_set(std::move(set))
    {
        m_set(true);
    }
    ~EjectGuard() { m_set(false); }
    EjectGuard(const EjectGuard &) = delete;
    EjectGuard &operator=(const EjectGuard &) = delete;

private:
    std::function<void(bool)> m_set;
};

} // namespace

QCoro::Task<> VarnelViewModel::ejectVolumeButtonTapped(VolumeItem volume)
{
    try {
        // A second tap while the first unmount runs would only fail, and a file action started
        // meanwhile could land in the bare mount point.
        if (!volume.canEject || m_isPerformingFileAction || m_isEjecting)
            co_return;
        const auto onVolume = [&volume](const FileURL &url) {
            return PanelListing::isInsideVolume(url, volume.id);
        };
        // An editor whose save is still running would be closed under its write, even when its
        // text reads as saved again.
        if (m_fileText && m_fileText->isEditable() && onVolume(m_fileText->url()) &&
            (m_fileText->text() != m_fileText->savedText() || m_fileText->isSaving())) {
            setFileActionFailure(FileActionFailure{
                u"Eject failed"_s, u"Close "_s + displayText(m_fileText->name()) +
                                       u" before ejecting "_s + displayText(volume.name) + u'.'});
            co_return;
        }

        QPointer<VarnelViewModel> alive(this);
        const EjectGuard ejecting([alive](bool running) {
            if (!alive)
                return;
            alive->m_isEjecting = running;
            alive->scheduleDerivedCheck();
        });
        const OperationStop operation(m_lifetime.get_token(), {});
        const std::stop_token stop = operation.token();
        const std::optional<QString> leftVolume = m_left->currentVolumePath();
        const std::optional<QString> rightVolume = m_right->currentVolumePath();

        releaseVolume(volume);
        // One turn of the event loop, so that the views destroy what they showed of the volume
        // (deferred deletions included) and its files are closed before the unmount.
        co_await pauseFor(std::chrono::milliseconds(0), stop);
        if (!alive)
            co_return;

        const DiskClient disk = m_diskClient;
        std::exception_ptr failure;
        try {
            co_await disk.ejectVolume(volume.url, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (failure) {
            if (!isCancellation(failure))
                setFileActionFailure(
                    FileActionFailure{u"Eject failed"_s, localizedDescription(failure)});
            co_return;
        }
        co_await whenBoth(leaveEjectedVolume(volume, PanelSide::left, leftVolume),
                          leaveEjectedVolume(volume, PanelSide::right, rightVolume));
    } catch (...) {
        reportIssue(std::current_exception());
    }
}

void VarnelViewModel::releaseVolume(const VolumeItem &volume)
{
    const auto onVolume = [&volume](const FileURL &url) {
        return PanelListing::isInsideVolume(url, volume.id);
    };
    if (const std::optional<FileURL> shown = quickViewURL(); shown && onVolume(*shown))
        setQuickViewPresented(false);
    if (m_fileViewer && onVolume(m_fileViewer->url))
        setFileViewer(std::nullopt);
    if (m_fileText && onVolume(m_fileText->url()))
        setFileText(nullptr);
    if (m_search && onVolume(m_search->directory()))
        setSearch(nullptr);
    for (FilePanelViewModel *shown : {m_left, m_right}) {
        // Copied: clearing the panel's report releases its reference.
        const std::shared_ptr<DiskSpaceModel> report = shown->diskSpace();
        if (report && onVolume(report->directory())) {
            report->stopButtonTapped();
            shown->setDiskSpace(nullptr);
        }
    }
}

QCoro::Task<> VarnelViewModel::leaveEjectedVolume(VolumeItem volume, PanelSide side,
                                                  std::optional<QString> volumePathBefore)
{
    QPointer<VarnelViewModel> alive(this);
    FilePanelViewModel &shown = panel(side);
    if (shown.isInside(volume)) {
        co_await shown.open(homeFolderURL(), Anchor::top());
        co_return;
    }
    co_await shown.reload(Anchor::keep());
    if (!alive || !volumePathBefore || shown.volumes().isEmpty())
        co_return;
    // Ejecting a drive unmounts every partition on it: a panel that stood on another one of
    // them must not stay on a vanished folder.
    bool isStillListed = false;
    for (const VolumeItem &listed : shown.volumes())
        isStillListed = isStillListed || listed.id == *volumePathBefore;
    if (!isStillListed)
        co_await shown.open(homeFolderURL(), Anchor::top());
}

FileURL VarnelViewModel::homeFolderURL() const
{
    for (const BuiltInFolder &folder : m_diskClient.builtInFolders()) {
        if (folder.id == u"home")
            return folder.url;
    }
    QByteArray home = homeDirectoryPath();
    if (!home.endsWith('/'))
        home.append('/');
    return FileURL::fromEncodedPath(std::string_view(home.constData(), size_t(home.size())));
}

} // namespace Bifold
