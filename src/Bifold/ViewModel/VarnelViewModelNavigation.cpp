// The small window operations that move between the panels or change what one of them shows:
// Tab, masks, the search sheet's results, the quick view, the disk-usage report in the other
// panel, Escape and the same-folder keys.

#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Support/Worker.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/SearchViewModel.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "VarnelViewModel.h"

#include <QPointer>

#include <utility>

namespace Bifold {

namespace {

using Anchor = FilePanelViewModel::CursorAnchor;

// Whether two folders are one: any of the two forms of one (as written, and with its links
// resolved) equals any form of the other. Reads the disk.
bool denotesSameFolder(const FileURL &first, const FileURL &second)
{
    const QString firstForms[] = {first.canonicalPath(),
                                  PanelListing::resolvingSymlinks(first).canonicalPath()};
    const QString secondForms[] = {second.canonicalPath(),
                                   PanelListing::resolvingSymlinks(second).canonicalPath()};
    for (const QString &one : firstForms) {
        for (const QString &other : secondForms) {
            if (one == other)
                return true;
        }
    }
    return false;
}

} // namespace

void VarnelViewModel::tabKeyPressed()
{
    if (m_isFullDiskAccessOfferPresented)
        return;
    setActiveSide(otherSide(m_activeSide));
}

void VarnelViewModel::selectMaskKeyPressed()
{
    if (m_isFullDiskAccessOfferPresented)
        return;
    setMaskDraft(m_maskPattern);
    setMaskMode(SelectionMaskMode::select);
}

void VarnelViewModel::unselectMaskKeyPressed()
{
    if (m_isFullDiskAccessOfferPresented)
        return;
    setMaskDraft(m_maskPattern);
    setMaskMode(SelectionMaskMode::unselect);
}

void VarnelViewModel::maskConfirmButtonTapped()
{
    if (!m_maskMode)
        return;
    const SelectionMaskMode mode = *m_maskMode;
    // As typed: an empty mask is kept and applied as it stands.
    const QString mask = m_maskDraft;
    setMaskPattern(mask);
    setMaskMode(std::nullopt);
    activePanel().applyMask(mask, mode);
}

void VarnelViewModel::searchKeyPressed()
{
    if (!canBeginFileAction())
        return;
    const FilePanelViewModel &active = activePanel();
    const FileURL *directory = active.location().directoryURL();
    if (directory == nullptr)
        return;
    setSearch(std::make_shared<SearchViewModel>(*directory, active.showsHidden(), m_diskClient));
}

QCoro::Task<> VarnelViewModel::goToFileButtonTapped(SearchHit hit)
{
    setSearch(nullptr);
    co_await activePanel().open(hit.url.deletingLastPathComponent(), Anchor::id(hit.name));
}

void VarnelViewModel::feedToListboxButtonTapped(QString pattern, QList<SearchHit> hits)
{
    setSearch(nullptr);
    activePanel().showSearchResults(std::move(pattern), std::move(hits));
}

void VarnelViewModel::quickViewKeyPressed()
{
    if (m_isQuickViewPresented) {
        setQuickViewPresented(false);
        return;
    }
    if (!activePanel().cursorFileURL())
        return;
    otherPanel().setDiskSpace(nullptr);
    setQuickViewPresented(true);
}

void VarnelViewModel::escapeKeyPressed()
{
    setQuickViewPresented(false);
    m_left->setDiskSpace(nullptr);
    m_right->setDiskSpace(nullptr);
}

void VarnelViewModel::showDiskUsage(FileURL folder)
{
    setQuickViewPresented(false);
    otherPanel().setDiskSpace(std::make_shared<DiskSpaceModel>(std::move(folder)));
}

std::optional<FileURL> VarnelViewModel::matchingFolder(const FilePanelViewModel &panel)
{
    if (const auto &report = panel.diskSpace())
        return report->directory();
    return listedFolder(panel);
}

std::optional<FileURL> VarnelViewModel::listedFolder(const FilePanelViewModel &panel)
{
    if (const FileURL *directory = panel.location().directoryURL())
        return *directory;
    if (const SearchListing *listing = panel.location().searchListing())
        return listing->directory;
    return std::nullopt;
}

QCoro::Task<> VarnelViewModel::openSameFolder(PanelSide target, PanelSide source)
{
    const auto mayStart = [this, source] {
        return !isModalPresented() && !m_isPerformingFileAction && source == m_activeSide;
    };
    if (!mayStart())
        co_return;
    const std::optional<FileURL> sourceFolder = matchingFolder(panel(source));
    if (!sourceFolder)
        co_return;
    QPointer<VarnelViewModel> alive(this);
    FilePanelViewModel &targetPanel = panel(target);

    const FileURL *targetFolder = targetPanel.location().directoryURL();
    if (!showsReport(targetPanel) && targetFolder != nullptr) {
        const PanelLocation shown = targetPanel.location();
        // Resolving links reads the disk, which the main thread must not wait for.
        const bool same = co_await runOnWorker([first = *targetFolder, second = *sourceFolder] {
            return denotesSameFolder(first, second);
        });
        if (!alive || !mayStart())
            co_return;
        // The answer is about the folders as they were: when either panel moved meanwhile, the
        // key belongs to a state that is gone.
        if (matchingFolder(panel(source)) != sourceFolder || targetPanel.location() != shown ||
            showsReport(targetPanel))
            co_return;
        if (quickViewSide() == target)
            setQuickViewPresented(false);
        if (same) {
            setActiveSide(target);
            co_return;
        }
    } else if (quickViewSide() == target) {
        setQuickViewPresented(false);
    }

    co_await targetPanel.open(*sourceFolder, Anchor::top());
    if (!alive)
        co_return;
    setActiveSide(target);
}

} // namespace Bifold
